// The module path is the real executable path; a short buffer is cut and reported as the API does; the layer's
// program name comes from that path.
#include <windows.h>

#include "win32/kernel/module_path.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
// No successful call here may write it.
constexpr DWORD kUntouched = 0xDEADBEEF;
} // namespace

TEST(Module, FileNameIsTheExecutablePath)
{
    char path[MAX_PATH];
    SetLastError(kUntouched);
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(GetLastError(), kUntouched);
    EXPECT_EQ(std::strlen(path), n);
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::strstr(path, "win32_kernel_tests"), nullptr);
    EXPECT_EQ(access(path, X_OK), 0);

    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    char again[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(self, again, MAX_PATH), n);
    EXPECT_STREQ(again, path);
}

TEST(Module, ShortBufferIsCutWithInsufficientBuffer)
{
    char full[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, full, MAX_PATH);
    char small[8];
    SetLastError(0);
    DWORD n = GetModuleFileNameA(nullptr, small, sizeof small);
    ASSERT_LT(sizeof small, length);
    EXPECT_EQ(n, sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::strncmp(small, full, sizeof small - 1), 0);
    EXPECT_EQ(small[sizeof small - 1], '\0');
}

TEST(Module, ProgramNameIsTheExecutablesFileNameWithoutFolderOrExtension)
{
    SetLastError(kUntouched);
    // This test binary's own name, as its command line gave it: the layer reads it from the executable's path.
    EXPECT_EQ(platform::win32::program_name(), std::string(program_invocation_short_name));
    EXPECT_EQ(GetLastError(), kUntouched);

    struct Case
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/opt/zmvo/zibnmavo", "zibnmavo"},
        {"/opt/zmvo/zibnmavo.scr", "zibnmavo"},
        {"/home/a.b/saver", "saver"},          // a dot in a folder is no extension
        {"/tmp/archive.tar.gz", "archive.tar"}, // only the last extension goes
        {"/usr/bin/.hidden", ".hidden"},        // a leading dot starts the name
        {"relative", "relative"},
        {"/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::win32::program_name_of(c.path), c.name);
    }
}
