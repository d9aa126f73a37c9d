// The refusal tracer: PLATFORM_TRACE parsed once, one whole line per refusal.
#include "common/refusal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::common
{
namespace
{

// Decides whether a refused call is reported, and formats the report only when it is.
// report_refusal first asks tracing, which searches the comma-separated text that trace_setting
// copied from the environment on its first call, so later changes to the variable have no effect.
const std::string& trace_setting()
{
    static const std::string setting = [] {
        const char* value = std::getenv("PLATFORM_TRACE");
        return std::string(value ? value : "");
    }();
    return setting;
}

} // namespace

bool tracing(const char* module)
{
    const std::string& setting = trace_setting();
    if (setting.empty() || module == nullptr)
        return false;
    std::size_t start = 0;
    // With "d3d9,d3dx9", bytes 0 to 3 and then 5 to 9 are compared; start then becomes 11, past
    // the size of 10, and the loop ends. Names must match exactly, spaces and case included.
    while (start <= setting.size())
    {
        std::size_t end = setting.find(',', start);
        if (end == std::string::npos)
            end = setting.size();
        const std::string name = setting.substr(start, end - start);
        if (name == "all" || name == module)
            return true;
        start = end + 1;
    }
    return false;
}

void report_refusal(const char* module, const char* function, const char* why, ...)
{
    if (!tracing(module))
        return;
    // Formatting and writing to stderr can change errno, so it is put back at the end.
    const int saved_errno = errno;
    char detail[512];
    va_list args;
    va_start(args, why);
    std::vsnprintf(detail, sizeof detail, why, args);
    va_end(args);
    // One fprintf per line, so that lines of two threads never interleave.
    std::fprintf(stderr, "platform: %s: %s refused: %s\n", module, function ? function : "?", detail);
    errno = saved_errno;
}

} // namespace platform::common
