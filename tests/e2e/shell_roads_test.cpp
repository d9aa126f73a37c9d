// The program as the host starts it: the exit status of each road.
#include "support/environment.h"
#include "support/program_harness.h"
#include "support/sanitizers.h"

#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{

using zmvo_test::EnvironmentChange;
using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;

// Each new thread's stack is the stack limit; with less address space than that, thread creation fails while the
// rest of the program runs as usual. Runs in the started program's process, before it starts.
void leave_no_room_for_a_thread()
{
    rlimit stack{4ull << 30, 4ull << 30};
    rlimit space{2ull << 30, 2ull << 30};
    setrlimit(RLIMIT_STACK, &stack);
    setrlimit(RLIMIT_AS, &space);
}

enum class Limits
{
    None,
    NoRoomForAThread,
};

// Runs the installed program with the given arguments; returns its exit status, or -1 when it did not end within
// the bound (it is then killed) or ended by a signal.
int run(const ProgramHarness& harness, const std::vector<std::string>& arguments, bool with_display,
        Limits limits = Limits::None)
{
    std::vector<EnvironmentChange> environment;
    if (!with_display)
        environment.push_back({"DISPLAY", std::nullopt});
    void (*in_child)() = limits == Limits::NoRoomForAThread ? leave_no_room_for_a_thread : nullptr;
    ProgramProcess program = harness.start(arguments, environment, in_child);
    if (!program.ends_within(kStartBoundMs))
        return -1;
    return program.exit_code();
}

} // namespace

TEST(Program, RunModesEndCleanlyWhenAnotherInstanceRuns)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.installed()) << harness.program();
    // The instance mutex is named per display. A display string of this test alone keeps other copies of the
    // program out; the engine thread ends at the mutex, before it would need a real display.
    zmvo_test::ScopedEnvironment environment;
    environment.set("DISPLAY", ":zmvo-program-test-" + std::to_string(getpid()));
    // This test process holds the mutex, so the program's engine thread ends at once.
    HANDLE mutex = CreateMutexA(NULL, FALSE, "zibnmavo");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    EXPECT_EQ(run(harness, {"/s"}, true), 0);
    EXPECT_EQ(run(harness, {"-root"}, true), 0);
    EXPECT_EQ(run(harness, {"/p", "12345"}, true), 0);
    CloseHandle(mutex);
}

TEST(Program, SettingsRoadWithoutADisplayEndsWithZero)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.installed());
    EXPECT_EQ(run(harness, {"/c"}, false), 0);
    EXPECT_EQ(run(harness, {}, false), 0);
}

TEST(Program, FailedEngineThreadGivesTheErrorAsExitStatus)
{
    if (zmvo_test::kAddressSanitizer)
        GTEST_SKIP() << "an address-space limit that refuses a thread leaves AddressSanitizer no room to start";
    ProgramHarness harness;
    ASSERT_TRUE(harness.installed());
    // 0x80070000 | ERROR_NOT_ENOUGH_MEMORY, of which the process status keeps the low 8 bits.
    EXPECT_EQ(run(harness, {"/s"}, false, Limits::NoRoomForAThread), 8);
}

TEST(Program, ProgramPathWithABlankIsQuotedSoItsFoldersHoldNoSwitch)
{
    if (zmvo_test::kAddressSanitizer)
        GTEST_SKIP() << "an address-space limit that refuses a thread leaves AddressSanitizer no room to start";
    // Started as ".../x /cfg/zibnmavo /s": unquoted, the blank would end the program name and "/cfg" would be
    // taken for the settings switch. Quoted, "/s" is found and the run mode's thread creation fails (status 8);
    // the settings road would end with 0.
    ProgramHarness harness("", "x /cfg");
    ASSERT_TRUE(harness.installed()) << harness.program();
    EXPECT_EQ(run(harness, {"/s"}, false, Limits::NoRoomForAThread), 8);
    EXPECT_EQ(run(harness, {"/c"}, false, Limits::NoRoomForAThread), 0);
}

// A display number no server listens on: a dead server, as far as the program can tell.
std::string dead_display()
{
    for (int n = 900; n < 1000; ++n)
    {
        struct stat info;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (stat(socket.c_str(), &info) != 0)
            return ":" + std::to_string(n);
    }
    return ":999";
}

TEST(Program, RunRoadsWithoutADisplaySayWhyInOneLineAndEndNonZero)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> display;
        std::string expected;
    };
    const std::string dead = dead_display();
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, "zibnmavo: no X display: DISPLAY is not set"},
        {"DISPLAY empty", std::string(), "zibnmavo: no X display: DISPLAY is empty"},
        {"a dead server", dead, "zibnmavo: cannot open the X display \"" + dead + "\""},
    };
    const std::vector<std::vector<std::string>> roads = {{"/s"}, {"-root"}, {"/p", "1234"}, {"--window-id", "0x4d2"}};
    ProgramHarness harness;
    ASSERT_TRUE(harness.installed());
    zmvo_test::TempFolder errors;
    for (const Case& c : cases)
        for (const std::vector<std::string>& road : roads)
        {
            const std::string what = std::string(c.what) + ", " + road[0];
            const std::string error_file = errors.file("stderr");
            ProgramProcess program = harness.start(road, {{"DISPLAY", c.display}}, nullptr, error_file);
            ASSERT_TRUE(program.ends_within(kStartBoundMs)) << what;
            EXPECT_EQ(program.exit_code(), 1) << what;
            const std::string said = zmvo_test::read_text(error_file);
            EXPECT_EQ(said, c.expected + "\n") << what;
        }
}
