// The module: one fixed pseudo handle for the program, and the executable's real path.
#include "common/handle_ranges.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/module_path.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace platform::win32
{

HMODULE program_module()
{
    // Any fixed non-NULL value below 2^31 will do: nothing dereferences it.
    return reinterpret_cast<HMODULE>(common::kProgramModule.first);
}

// Asks the kernel through /proc/self/exe on each call, so the result does not depend on argv or
// the current folder.
std::string executable_path()
{
    std::string path(256, '\0');
    for (;;)
    {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return std::string();
        // readlink neither terminates the text nor reports truncation. A result that fills the
        // buffer may therefore be cut, so 256 bytes read into 256 means another try with 512.
        if (static_cast<size_t>(n) < path.size())
        {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const char deleted[] = " (deleted)";
    const size_t deleted_length = sizeof(deleted) - 1;
    if (path.size() > deleted_length && path.compare(path.size() - deleted_length, deleted_length, deleted) == 0)
        path.resize(path.size() - deleted_length);
    return path;
}

std::string program_name_of(const std::string& path)
{
    // The folder goes first, so a dot in a folder name is not taken for the extension:
    // "/opt/a.b/tool" gives "tool", and "tool.tar.gz" gives "tool.tar".
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

const std::string& program_name()
{
    // Never destroyed: the registry and the X error handler may ask for it from exit-time destructors.
    static const std::string* name = [] {
        std::string derived = program_name_of(executable_path());
        return new std::string(derived.empty() ? "program" : derived);
    }();
    return *name;
}

} // namespace platform::win32

using namespace platform::win32;

// NULL is the one request that succeeds; a module asked for by name is reported as not found.
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName == nullptr)
        return program_module();
    return fail(ERROR_FILE_NOT_FOUND, static_cast<HMODULE>(nullptr));
}

// Returns the length without the terminator, or nSize when the path had to be cut. A NULL handle
// means the program itself. Success leaves the last error as it was.
extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr && hModule != program_module())
        return fail(ERROR_INVALID_HANDLE, DWORD{0});
    if (lpFilename == nullptr || nSize == 0)
        return fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    std::string path = executable_path();
    if (path.empty())
        return fail(ERROR_FILE_NOT_FOUND, DWORD{0});
    // The terminator needs a byte too, so a 10-character path does not fit in 10 bytes: 9
    // characters and a zero are stored. The earlier check for nSize 0 keeps nSize - 1 from
    // wrapping.
    if (path.size() >= nSize)
    {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        return fail(ERROR_INSUFFICIENT_BUFFER, nSize);
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
