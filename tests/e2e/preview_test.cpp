// The preview road: the program inside a host window of ours, drawing at its size and ending with it.
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>

namespace
{

using zmvo_test::kEndBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Screenshot;

// Frames after which the dropped icons and titles lie on the floor: 2.5 s of simulated time, of which the fall
// takes 1.4 s.
constexpr int kDropFrames = 75;
// Frames a program is given to react wrongly to something it must ignore.
constexpr int kIgnoreFrames = 30;

// A mapped window of the given place, size and background, as a host would give the preview.
Window host_window(Display* display, int x, int y, unsigned width, unsigned height, unsigned long background)
{
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0,
                                              background);
    XMapWindow(display, parent);
    XSync(display, False);
    return parent;
}

TEST(ScreenSaverTest, PreviewLivesInsideItsParentAndEndsWithIt)
{
    ProgramHarness harness("debug=1\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr) << "these tests need an X server";
    const Window parent = host_window(display, 40, 30, 320, 240, 0x202020);
    ProgramProcess program = harness.start({"/p", std::to_string(parent)});
    const Window child = harness.wait_for_window(parent);
    ASSERT_NE(child, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    // A preview ignores input: it only ends with its host's window.
    harness.move_pointer(100, 100);
    harness.click(1);
    EXPECT_TRUE(harness.runs_for_frames(program, kIgnoreFrames));
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
    EXPECT_EQ(program.exit_code(), 0);
}

// Pixels of the rectangle whose red and green both exceed floor: white text, blended over the floor included.
int white_pixels(const Screenshot& shot, int x, int y, int width, int height, int floor)
{
    int count = 0;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
        {
            const zmvo_test::Rgb c = shot.rgb(column, row);
            if (std::min(c.r, c.g) > floor)
                ++count;
        }
    return count;
}

TEST(ScreenSaverTest, PreviewDrawsInsideItsParent)
{
    ProgramHarness harness("debug=1\nFPS=1\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr) << "these tests need an X server";
    const Window parent = host_window(display, 100, 80, 800, 600, 0x808080);
    ProgramProcess program = harness.start({"/p", std::to_string(parent)});
    ASSERT_NE(harness.wait_for_window(parent), 0u);
    ASSERT_TRUE(harness.runs_for_frames(program, kDropFrames));
    const Screenshot shot = harness.screenshot(parent);
    ASSERT_EQ(shot.width, 800);
    shot.save("e2e-preview");
    // The frame, scaled to the parent, covers the whole grey parent and carries the text at its top left,
    // dimmer for the scaling.
    EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), 0x808080u), 0);
    EXPECT_GT(white_pixels(shot, 43, 6, 60, 16, 60), 3);
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
}

} // namespace
