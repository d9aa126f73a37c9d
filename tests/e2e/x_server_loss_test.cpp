// The X server going away under the program, and no X server at all: one line on standard error, a non-zero
// status, never a crash.
#include "support/private_x_server.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"

#include <chrono>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using zmvo_test::kEndBoundMs;
using zmvo_test::PrivateXServer;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::TempFolder;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The server is killed while the program starts, while it draws frames, and while it shuts down (after SIGTERM),
// each at a random moment. Whichever connection or library meets the loss first, the run ends with one line and
// status 1; only a run that had already finished with X when the server went may end with 0 and say nothing.
TEST(XServerLossTest, AServerKilledAtAnyMomentEndsTheRunInOneLine)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    enum Phase
    {
        StartUp,
        Frames,
        ShutDown
    };
    const char* const kPhaseNames[] = {"start-up", "frames", "shut-down"};
    constexpr int kRuns = 18;
    TempFolder errors;
    for (int run = 0; run < kRuns; ++run)
    {
        const Phase phase = Phase(run % 3);
        PrivateXServer server;
        ASSERT_TRUE(server.running()) << "Xvfb could not be started";
        ProgramHarness harness("debug=1\n");
        ASSERT_TRUE(harness.installed());
        const std::string error_file = errors.file("stderr-" + std::to_string(run));
        ProgramProcess program = harness.start({"/s"}, {{"DISPLAY", server.display()}}, nullptr, error_file);
        int delay = 0;
        switch (phase)
        {
        case StartUp:
            delay = std::uniform_int_distribution<int>(0, 1200)(random);
            break;
        case Frames:
            ASSERT_TRUE(harness.wait_for_log("Starting message pump")) << harness.log();
            delay = std::uniform_int_distribution<int>(0, 600)(random);
            break;
        case ShutDown:
            ASSERT_TRUE(harness.wait_for_log("Starting message pump")) << harness.log();
            program.send(SIGTERM);
            delay = std::uniform_int_distribution<int>(0, 150)(random);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        server.kill();

        const std::string what = "seed " + std::to_string(seed) + ", run " + std::to_string(run) + ", killed " +
                                 std::to_string(delay) + " ms into " + kPhaseNames[phase];
        ASSERT_TRUE(program.ends_within(kEndBoundMs)) << what;
        ASSERT_FALSE(program.killed_by_signal()) << what << ": signal " << program.signal_number();
        const std::string said = zmvo_test::read_text(error_file);
        const std::vector<std::string> lines = lines_of(said);
        if (program.exit_code() == 0)
        {
            EXPECT_EQ(phase, ShutDown) << what << ": a run that was not told to end ended with 0";
            EXPECT_TRUE(lines.empty()) << what << ":\n" << said;
            continue;
        }
        EXPECT_EQ(program.exit_code(), 1) << what;
        ASSERT_EQ(lines.size(), 1u) << what << ":\n" << said;
        EXPECT_TRUE(contains(lines[0], "zibnmavo: lost the X server \"" + server.display() + "\"") ||
                    contains(lines[0], "zibnmavo: cannot open the X display \"" + server.display() + "\""))
            << what << ": " << lines[0];
    }
}

} // namespace
