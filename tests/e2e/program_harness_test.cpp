// The harness's clean-up, which every whole-program test relies on when it fails half-way: a run left going is
// killed, its windows go, and the installation is removed.
#include "support/program_harness.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{

using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;

TEST(ProgramHarness, ARunLeftGoingIsKilledAndTheInstallationRemoved)
{
    std::string folder;
    {
        ProgramHarness harness("debug=1\n");
        ASSERT_TRUE(harness.installed());
        folder = harness.folder();
        EXPECT_EQ(harness.settings(), "[zibnmavo]\ndebug=1\n");
        {
            ProgramProcess program = harness.start({"/s"});
            ASSERT_TRUE(program.started());
            ASSERT_NE(harness.wait_for_window(), 0u);
            ASSERT_TRUE(harness.runs_for_frames(program, 2));
        }
        // The server takes the windows away once it sees the killed program's connection close.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
        while (harness.find_window() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(harness.find_window(), 0u);
        EXPECT_TRUE(zmvo_test::file_exists(folder + "/zibnmavo.log"));
    }
    EXPECT_FALSE(zmvo_test::file_exists(folder));
}

} // namespace
