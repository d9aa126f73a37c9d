// The device module's refusals, formatted only when the tracer asks for them.
#include "d3d9/refuse.h"

#include "common/refusal.h"

#include <cstdio>

namespace platform::d3d9
{

// Turns a printf-style reason into a message for the tracer; refuse, invalid_call and report
// differ only in what they return. All three go through report_va, which returns before any
// formatting when the module is not traced.
void report_va(const char* module, const char* method, const char* why, va_list args)
{
    if (!common::tracing(module))
        return;
    char text[400];
    // Text beyond 399 characters is cut off; the finished text then travels as an argument, so a
    // percent sign in it is not read as a format.
    std::vsnprintf(text, sizeof text, why, args);
    common::report_refusal(module, method, "%s", text);
}

HRESULT refuse(HRESULT result, const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    report_va("d3d9", method, why, args);
    va_end(args);
    return result;
}

HRESULT invalid_call(const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    report_va("d3d9", method, why, args);
    va_end(args);
    return D3DERR_INVALIDCALL;
}

void report(const char* method, const char* why, ...)
{
    va_list args;
    va_start(args, why);
    report_va("d3d9", method, why, args);
    va_end(args);
}

} // namespace platform::d3d9
