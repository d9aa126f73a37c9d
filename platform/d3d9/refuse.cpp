// The device module's refusals, formatted only when the tracer asks for them.
#include "d3d9/refuse.h"

#include "common/refusal.h"

#include <cstdarg>
#include <cstdio>

namespace platform::d3d9
{
namespace
{

void vreport(const char* method, const char* why, va_list args)
{
    if (!common::tracing("d3d9"))
        return;
    char text[400];
    std::vsnprintf(text, sizeof text, why, args);
    common::report_refusal("d3d9", method, "%s", text);
}

} // namespace

HRESULT refuse(HRESULT result, const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    vreport(method, why, args);
    va_end(args);
    return result;
}

HRESULT invalid_call(const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    vreport(method, why, args);
    va_end(args);
    return D3DERR_INVALIDCALL;
}

void report(const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    vreport(method, why, args);
    va_end(args);
}

} // namespace platform::d3d9
