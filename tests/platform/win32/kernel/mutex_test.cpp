// Named mutexes answer 183 for a name that exists, in this process or another one, and 0 when they create it.
#include "win32/kernel/mutex_name.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
// A name of this test run, so that parallel runs and earlier crashes never collide.
std::string unique_name(const char* what)
{
    return std::string("zmvo-test-") + what + "-" + std::to_string(getpid());
}

std::string self_path()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[n > 0 ? n : 0] = '\0';
    return path;
}

// Runs this test binary's MutexChild test in a fresh process with the given mode and name; returns its exit
// status (the child's answer) or -1.
int run_child(const char* mode, const std::string& name, pid_t* running = nullptr)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        setenv("ZMVO_MUTEX_CHILD", mode, 1);
        setenv("ZMVO_MUTEX_NAME", name.c_str(), 1);
        std::string self = self_path();
        execl(self.c_str(), self.c_str(), "--gtest_filter=MutexChild.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (running != nullptr)
    {
        *running = pid;
        return 0;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

// Not a test of its own: the body of the child processes above.
TEST(MutexChild, CreateAndReport)
{
    const char* mode = std::getenv("ZMVO_MUTEX_CHILD");
    if (mode == nullptr)
        GTEST_SKIP() << "runs only as a child of the mutex tests";
    HANDLE mutex = CreateMutexA(nullptr, FALSE, std::getenv("ZMVO_MUTEX_NAME"));
    DWORD error = GetLastError();
    if (mutex == nullptr)
        _exit(100);
    if (std::string(mode) == "hold")
    {
        // Keep the name until killed; tell the parent through the exit-less path: it polls for the name.
        for (;;)
            pause();
    }
    _exit(error == ERROR_ALREADY_EXISTS ? 83 : error == 0 ? 0 : 101);
}

TEST(Mutex, FirstCreationAnswersZeroEvenAfterAnEarlier183)
{
    std::string name = unique_name("first");
    SetLastError(ERROR_ALREADY_EXISTS);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
}

TEST(Mutex, SecondCreationInTheSameProcessAnswers183)
{
    std::string name = unique_name("same");
    HANDLE first = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    // Closing one handle keeps the object: the other still holds the name.
    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    CloseHandle(third);
    // With every handle closed, the name is free again.
    HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(again);
}

TEST(Mutex, AnotherProcessFindsTheName)
{
    std::string name = unique_name("other");
    EXPECT_EQ(run_child("create", name), 0); // the child made it and ended, which freed it
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    EXPECT_EQ(run_child("create", name), 83);
}

TEST(Mutex, NameIsFreeOnceTheHolderIsKilled)
{
    std::string name = unique_name("killed");
    pid_t holder = 0;
    run_child("hold", name, &holder);
    ASSERT_GT(holder, 0);
    // Wait until the holder has claimed the name: our own creation then answers 183.
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i)
    {
        HANDLE probe = CreateMutexA(nullptr, FALSE, name.c_str());
        held = GetLastError() == ERROR_ALREADY_EXISTS;
        CloseHandle(probe);
        if (!held)
            usleep(10000);
    }
    EXPECT_TRUE(held);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(mutex);
}

TEST(Mutex, NamesArePerDisplayUnlessGlobal)
{
    using platform::win32::mutex_socket_name;
    std::string uid = std::to_string(getuid());
    EXPECT_EQ(mutex_socket_name("zibnmavo", ":5"), "win32-mutex/" + uid + "/:5/zibnmavo");
    EXPECT_EQ(mutex_socket_name("Local\\zibnmavo", ":5"), "win32-mutex/" + uid + "/:5/zibnmavo");
    EXPECT_EQ(mutex_socket_name("Global\\zibnmavo", ":5"), "win32-mutex/" + uid + "//zibnmavo");
    EXPECT_EQ(mutex_socket_name("zibnmavo", nullptr), "win32-mutex/" + uid + "//zibnmavo");

    // The same name on two displays names two objects.
    std::string name = unique_name("display");
    const char* saved = std::getenv("DISPLAY");
    std::string saved_display = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":901", 1);
    HANDLE on_first = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), 0u);
    setenv("DISPLAY", ":902", 1);
    HANDLE on_second = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    if (saved != nullptr)
        setenv("DISPLAY", saved_display.c_str(), 1);
    else
        unsetenv("DISPLAY");
    CloseHandle(on_first);
    CloseHandle(on_second);
    CloseHandle(again);
}
