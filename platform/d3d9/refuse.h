// The device module's refusals: each returns the API's failure value and, when PLATFORM_TRACE lists "d3d9", says on
// standard error which call refused and why.
#pragma once

#include <cstdarg>
#include <d3d9.h>

namespace platform::d3d9
{

// `method` names the call ("IDirect3DDevice9::SetLight"); `why` is a printf format. Any thread; never changes the
// last error.
HRESULT refuse(HRESULT result, const char* method, const char* why, ...) __attribute__((format(printf, 3, 4)));
HRESULT invalid_call(const char* method, const char* why, ...) __attribute__((format(printf, 2, 3)));
// For refusals that have no HRESULT to give (a NULL result, a bridge entry returning false).
void report(const char* method, const char* why, ...) __attribute__((format(printf, 2, 3)));

// The same for another module of the Direct3D side ("d3dx9"), formatting only when the tracer asks for `module`.
void report_va(const char* module, const char* method, const char* why, va_list args);

} // namespace platform::d3d9
