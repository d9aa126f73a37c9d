// The module path is the real executable path; a short buffer is cut and reported as the API does.
#include <windows.h>

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Module, FileNameIsTheExecutablePath)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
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
