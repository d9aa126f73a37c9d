// VmHWM and VmRSS of /proc/self/status; writing 5 to /proc/self/clear_refs sets VmHWM back to VmRSS.
#include "support/memory_peak.h"

#include "support/sanitizers.h"

#include <cstdio>
#include <cstring>

namespace zmvo_test
{
namespace
{

// A "Name:   value kB" line of /proc/self/status, in bytes; 0 when absent.
size_t status_bytes(const char* name)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    size_t bytes = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
        {
            unsigned long long kb = 0;
            if (std::sscanf(line + length + 1, "%llu", &kb) == 1)
                bytes = size_t(kb) * 1024;
            break;
        }
    std::fclose(file);
    return bytes;
}

} // namespace

ResidentPeak::ResidentPeak()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        usable_ = std::fputs("5", file) >= 0;
        usable_ = std::fclose(file) == 0 && usable_;
    }
    start_ = status_bytes("VmRSS");
    // AddressSanitizer keeps freed blocks resident in its quarantine: the peak would measure it, not the code.
    usable_ = !kAddressSanitizer && usable_ && start_ > 0 && status_bytes("VmHWM") <= start_ + (size_t(4) << 20);
}

size_t ResidentPeak::growth() const
{
    const size_t peak = status_bytes("VmHWM");
    return peak > start_ ? peak - start_ : 0;
}

} // namespace zmvo_test
