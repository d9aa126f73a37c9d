// The whole program full screen under an X server: ending on input, single instance, log, frame-time text, caps.
#include "support/program_harness.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{

using zmvo_test::kEndBoundMs;
using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Screenshot;

// Frames after which the dropped icons and titles lie on the floor: 2.5 s of simulated time, of which the fall
// takes 1.4 s.
constexpr int kDropFrames = 75;
// Frames a program is given to react wrongly to something it must ignore.
constexpr int kIgnoreFrames = 30;

// The log is on unless a case says otherwise: its pump line tells when the engine listens to input.
std::string with_log(const std::string& settings)
{
    return (settings.find("debug=") == std::string::npos ? "debug=1\n" : "") + settings;
}

// Waits until the engine runs its pump, then until it has drawn a whole frame after that: the window appeared under
// the pointer before, so the window procedure has taken in the first pointer position (it asks for the pointer's
// place when it handles that first move, not when X reported it).
void settle(ProgramHarness& harness, ProgramProcess& program)
{
    ASSERT_TRUE(harness.wait_for_log("Starting message pump")) << harness.log();
    ASSERT_TRUE(harness.runs_for_frames(program, 2));
}

TEST(ScreenSaverTest, EachKindOfInputEndsTheFullScreenSaver)
{
    struct Case
    {
        const char* what;
        std::function<void(ProgramHarness&)> act;
    };
    const std::vector<Case> cases = {
        {"key press", [](ProgramHarness& h) { h.press_key(XK_space); }},
        {"left button release", [](ProgramHarness& h) { h.click(1); }},
        {"right button release", [](ProgramHarness& h) { h.click(3); }},
        {"middle button release", [](ProgramHarness& h) { h.click(2); }},
        {"move to a new place", [](ProgramHarness& h) { h.move_pointer(310, 205); }},
    };
    for (const Case& c : cases)
    {
        ProgramHarness harness(with_log("Sleep=12\n"));
        // A known pointer place before the program starts.
        harness.move_pointer(300, 200);
        ProgramProcess program = harness.start({"/s"});
        ASSERT_NE(harness.wait_for_window(), 0u) << c.what;
        settle(harness, program);
        EXPECT_FALSE(program.ends_within(0)) << c.what << ": ended before any input";
        c.act(harness);
        EXPECT_TRUE(program.ends_within(kEndBoundMs)) << c.what;
        EXPECT_EQ(program.exit_code(), 0) << c.what;
    }
}

TEST(ScreenSaverTest, AMoveToTheFirstPositionDoesNotEndIt)
{
    ProgramHarness harness(with_log(""));
    harness.move_pointer(300, 200);
    ProgramProcess program = harness.start({"/s"});
    ASSERT_NE(harness.wait_for_window(), 0u);
    settle(harness, program);
    // Away and back within one X request batch would still be two moves; only the first place itself is harmless.
    harness.move_pointer(300, 200);
    EXPECT_TRUE(harness.runs_for_frames(program, kIgnoreFrames));
    harness.move_pointer(301, 200);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
}

TEST(ScreenSaverTest, ASecondInstanceExitsAtOnce)
{
    ProgramHarness harness(with_log(""));
    harness.move_pointer(300, 200);
    ProgramProcess first = harness.start({"/s"});
    ASSERT_NE(harness.wait_for_window(), 0u);
    ProgramProcess second = harness.start({"/s"});
    EXPECT_TRUE(second.ends_within(kEndBoundMs));
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_FALSE(first.ends_within(0));
    // The key once the first listens for it: a key sent while its window still moves to cover the screen could go
    // to whatever lay under the pointer before.
    settle(harness, first);
    harness.press_key(XK_Escape);
    EXPECT_TRUE(first.ends_within(kEndBoundMs));
    EXPECT_EQ(first.exit_code(), 0);
}

// Each expected line, in this order, somewhere in the log.
::testing::AssertionResult has_lines_in_order(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = log.find("\t" + line + "\n", at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << line << "\nlog:\n" << log;
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(ScreenSaverTest, DebugLogHasTheEngineLinesInOrder)
{
    ProgramHarness harness(with_log("debug=1\n"));
    harness.move_pointer(300, 200);
    {
        ProgramProcess program = harness.start({"/s"});
        ASSERT_NE(harness.wait_for_window(), 0u);
        settle(harness, program);
        harness.press_key(XK_a);
        ASSERT_TRUE(program.ends_within(kEndBoundMs));
    }
    const std::string log = harness.log();
    EXPECT_EQ(log.find("DoInit() -> Calling Direct3DCreate9()..."), log.find('\t') + 1) << "the first line";
    EXPECT_TRUE(
        has_lines_in_order(log, {
                                    "DoInit() -> Calling Direct3DCreate9()...",
                                    "DoInit() <- Direct3DCreate9() done.",
                                    "DoInit() -> Calling CreateDevice()...",
                                    "DoInit() <- CreateDevice() done.",
                                    "swSettings->GetParentWindowHandle() = 0, bDemoOn = 0",
                                    "DoInit() <- Initialization done.",
                                    "zmvoEngine::mainProc() -> Starting message pump, waiting for signal to quit.",
                                    "zmvoEngine::mainProc() <- Finishing message pump : WM_QUIT received.",
                                    "DoShutdown() -> Shutting down...",
                                    "DoShutdown() <- done.",
                                }));
}

TEST(ScreenSaverTest, ANegativeOrHugeSleepDoesNotStallTheEngine)
{
    // The frame bounds the sleep to 0..1000 ms, so input is seen within a second either way; a day's sleep would
    // outlast the bound by far.
    for (const char* settings : {"Sleep=-1\n", "Sleep=86400000\n"})
    {
        ProgramHarness harness(with_log(settings));
        harness.move_pointer(300, 200);
        ProgramProcess program = harness.start({"/s"});
        ASSERT_NE(harness.wait_for_window(), 0u) << settings;
        settle(harness, program);
        harness.press_key(XK_a);
        EXPECT_TRUE(program.ends_within(kEndBoundMs)) << settings;
    }
}

// Pixels of the rectangle whose red and green both exceed floor: white text, blended over the floor included.
int white_pixels(const Screenshot& shot, int x, int y, int width, int height, int floor = 96)
{
    int count = 0;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
        {
            // Light in red and green as well: the floor's blues and the black clear never are.
            const zmvo_test::Rgb c = shot.rgb(column, row);
            if (std::min(c.r, c.g) > floor)
                ++count;
        }
    return count;
}

TEST(ScreenSaverTest, FrameTimeTextIsWhiteAtTheTopLeftOnlyWhenAskedFor)
{
    for (const bool fps : {true, false})
    {
        // The camera keeps the overview and no Zib walks in, so the corner shows the floor or the text alone; Mavo
        // wanders near the centre.
        ProgramHarness harness(with_log(std::string(fps ? "FPS=1\n" : "FPS=0\n") +
                                        "Additional Zib Number=0\nLights Number=0\nFree Camera Delay=0\n"));
        harness.move_pointer(300, 200);
        ProgramProcess program = harness.start({"/s"});
        ASSERT_NE(harness.wait_for_window(), 0u);
        // Once the titles have dropped past it, the corner shows the bare floor or the text.
        ASSERT_TRUE(harness.runs_for_frames(program, kDropFrames));
        const Screenshot shot = harness.screenshot();
        ASSERT_FALSE(shot.empty());
        shot.save(fps ? "e2e-frame-time-on" : "e2e-frame-time-off");
        // Right of the first desktop icon, where the text runs over the bare (coloured) floor.
        const int text = white_pixels(shot, 55, 8, 80, 20, 80);
        if (fps)
        {
            EXPECT_GT(text, 5) << "no frame-time text at the top left";
        }
        else
        {
            EXPECT_EQ(text, 0);
        }
        harness.press_key(XK_a);
        EXPECT_TRUE(program.ends_within(kEndBoundMs));
    }
}

TEST(ScreenSaverTest, FullScreenWindowCoversTheScreen)
{
    ProgramHarness harness(with_log(""));
    harness.move_pointer(300, 200);
    ProgramProcess program = harness.start({"/s"});
    const Window window = harness.wait_for_window();
    ASSERT_NE(window, 0u);
    Display* display = harness.display();
    const int screen_w = DisplayWidth(display, DefaultScreen(display));
    const int screen_h = DisplayHeight(display, DefaultScreen(display));
    XWindowAttributes attributes{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
    do
    {
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        if (attributes.width == screen_w && attributes.height == screen_h)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, screen_w);
    EXPECT_EQ(attributes.height, screen_h);
    harness.press_key(XK_a);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
}

TEST(ScreenSaverTest, CapsDecideTheVertexProcessingOrEndTheStart)
{
    struct Case
    {
        const char* caps;
        bool starts;
        const char* error_line; // expected in the log, or null
    };
    const Case cases[] = {
        {"vp=0,vs=0,ps=0", true, nullptr}, // software processing, no shader test
        {"ps=0xFFFF0100", false, nullptr}, // pixel shader 1.0
        {"ps=0xFFFF0101,vs=0xFFFE0101", false, "ERROR - DoInit - D3DCaps.VertexShaderVersion < D3DVS_VERSION(2,0)!"},
    };
    for (const Case& c : cases)
    {
        ProgramHarness harness(with_log("debug=1\n"));
        harness.move_pointer(300, 200);
        ProgramProcess program = harness.start({"/s"}, {{"PLATFORM_D3D9_CAPS", std::string(c.caps)}});
        if (c.starts)
        {
            ASSERT_NE(harness.wait_for_window(), 0u) << c.caps;
            settle(harness, program);
            EXPECT_FALSE(program.ends_within(0)) << c.caps;
            harness.press_key(XK_a);
        }
        // A failed start ends the engine thread, and with it the program, without any input.
        ASSERT_TRUE(program.ends_within(c.starts ? kEndBoundMs : kStartBoundMs)) << c.caps;
        const std::string log = harness.log();
        EXPECT_EQ(log.find("DoInit() <- Initialization done.") != std::string::npos, c.starts) << c.caps << log;
        EXPECT_EQ(log.find("DoInit() <- CreateDevice() done.") != std::string::npos, c.starts) << c.caps;
        if (c.error_line)
        {
            EXPECT_NE(log.find(c.error_line), std::string::npos) << c.caps << log;
        }
        EXPECT_TRUE(has_lines_in_order(log, {"DoShutdown() -> Shutting down...", "DoShutdown() <- done."})) << c.caps;
    }
}

} // namespace
