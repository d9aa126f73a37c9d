// The program as the host starts it: the exit status of each road.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <windows.h>

namespace
{
std::string program()
{
    const char* binary = std::getenv("ZMVO_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/src/zibnmavo";
}

enum class Limits
{
    None,
    NoRoomForAThread,
};

// Runs the program (or the file at path) with the given arguments; returns its exit status, or -1 when it did
// not end within 30 s (it is then killed) or ended by a signal.
int run(const std::vector<std::string>& arguments, bool with_display, Limits limits = Limits::None,
        std::string path = program())
{
    pid_t pid = fork();
    if (pid == 0)
    {
        if (!with_display)
            unsetenv("DISPLAY");
        if (limits == Limits::NoRoomForAThread)
        {
            // Each new thread's stack is the stack limit; with less address space than that, thread creation
            // fails while the rest of the program runs as usual.
            rlimit stack{4ull << 30, 4ull << 30};
            rlimit space{2ull << 30, 2ull << 30};
            setrlimit(RLIMIT_STACK, &stack);
            setrlimit(RLIMIT_AS, &space);
        }
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(Program, RunModesEndCleanlyWhenAnotherInstanceRuns)
{
    ASSERT_EQ(access(program().c_str(), X_OK), 0) << program();
    // The instance mutex is named per display. A display string of this test alone keeps other copies of the
    // program out; the engine thread ends at the mutex, before it would need a real display.
    std::string own = ":zmvo-program-test-" + std::to_string(getpid());
    setenv("DISPLAY", own.c_str(), 1);
    // This test process holds the mutex, so the program's engine thread ends at once.
    HANDLE mutex = CreateMutexA(NULL, FALSE, "zibnmavo");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    EXPECT_EQ(run({"/s"}, true), 0);
    EXPECT_EQ(run({"-root"}, true), 0);
    EXPECT_EQ(run({"/p", "12345"}, true), 0);
    CloseHandle(mutex);
}

TEST(Program, SettingsRoadWithoutADisplayEndsWithZero)
{
    EXPECT_EQ(run({"/c"}, false), 0);
    EXPECT_EQ(run({}, false), 0);
}

TEST(Program, FailedEngineThreadGivesTheErrorAsExitStatus)
{
    // 0x80070000 | ERROR_NOT_ENOUGH_MEMORY, of which the process status keeps the low 8 bits.
    EXPECT_EQ(run({"/s"}, false, Limits::NoRoomForAThread), 8);
}

TEST(Program, ProgramPathWithABlankIsQuotedSoItsFoldersHoldNoSwitch)
{
    // Started as ".../x /cfg/zibnmavo /s": unquoted, the blank would end the program name and "/cfg" would be
    // taken for the settings switch. Quoted, "/s" is found and the run mode's thread creation fails (status 8);
    // the settings road would end with 0.
    const char* base = std::getenv("TMPDIR");
    std::string folder_template = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zmvo-path-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template.data()), nullptr);
    std::string folder = folder_template + "/x /cfg";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::string link = folder + "/zibnmavo";
    ASSERT_EQ(symlink(program().c_str(), link.c_str()), 0);
    EXPECT_EQ(run({"/s"}, false, Limits::NoRoomForAThread, link), 8);
    EXPECT_EQ(run({"/c"}, false, Limits::NoRoomForAThread, link), 0);
    std::system(("rm -rf '" + folder_template + "'").c_str());
}
