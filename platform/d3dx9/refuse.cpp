// D3DX's refusals, through the Direct3D side's one formatter.
#include "d3dx9/refuse.h"

#include "d3d9/refuse.h"

#include <cstdarg>

namespace platform::d3dx9
{

// Both functions start a va_list, hand it to the shared Direct3D reporter under the "d3dx9" name
// and end it before returning; this one passes the caller's result back unchanged.
HRESULT refuse(HRESULT result, const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    platform::d3d9::report_va("d3dx9", method, why, args);
    va_end(args);
    return result;
}

HRESULT invalid_call(const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    platform::d3d9::report_va("d3dx9", method, why, args);
    va_end(args);
    return D3DERR_INVALIDCALL;
}

} // namespace platform::d3dx9
