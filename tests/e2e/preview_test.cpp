// The preview road: the program inside a host window of ours, drawing at its size and ending with it.
#include "support/fixture_desktop.h"
#include "support/program_harness.h"
#include "win32/shell/icon_table.h"
#include "win32/shell/shell_windows.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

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
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, background);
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

// Pixels of the rectangle near the colour.
int pixels_near(const Screenshot& shot, int x, int y, int width, int height, zmvo_test::Rgb colour)
{
    int count = 0;
    for (int row = std::max(0, y); row < std::min(shot.height, y + height); ++row)
        for (int column = std::max(0, x); column < std::min(shot.width, x + width); ++column)
            count += zmvo_test::near_rgb(shot.rgb(column, row), colour, 40) ? 1 : 0;
    return count;
}

// Redraws between two pictures that must agree for the icons to be at rest, and how many times to try: bodies sleep
// after two simulated seconds at rest.
constexpr int kRestFrames = 15;
constexpr int kRestTries = 100;

// Pixels left of `right` that differ clearly (by more than the slow drift of a moving light) between two pictures.
int changed_pixels(const Screenshot& a, const Screenshot& b, int right)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < std::min(right, a.width); ++x)
        {
            const zmvo_test::Rgb p = a.rgb(x, y), q = b.rgb(x, y);
            count += std::abs(p.r - q.r) > 24 || std::abs(p.g - q.g) > 24 || std::abs(p.b - q.b) > 24 ? 1 : 0;
        }
    return count;
}

class PreviewOfADesktop : public zmvo_test::DesktopTest
{
};

// A preview is the demo whatever the settings say: the screen's whole desktop drawn at the host's size, every icon
// the standard application picture instead of its own.
TEST_F(PreviewOfADesktop, APreviewShowsTheWholeDesktopInDemoModeAtTheHostsSize)
{
    make_desktop(6);
    const std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), 6u);
    const int s = platform::win32::icons::icon_size();
    ProgramHarness harness("debug=1\nDemo mode=0\nSleep=0\nAlternate=-1\nAmbient=100\nEmissive=0\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr) << "these tests need an X server";
    const int screen_w = DisplayWidth(display, DefaultScreen(display));
    const int screen_h = DisplayHeight(display, DefaultScreen(display));
    // Half the screen's size: the desktop is drawn at half scale.
    const unsigned width = unsigned(screen_w / 2), height = unsigned(screen_h / 2);
    const Window parent = host_window(display, 60, 50, width, height, 0x808080);
    ProgramProcess program = harness.start({"/p", std::to_string(parent)});
    ASSERT_TRUE(
        harness.wait_for_log("swSettings->GetParentWindowHandle() = " + std::to_string(parent) + ", bDemoOn = 1"))
        << harness.log();
    EXPECT_TRUE(harness.wait_for_log("<-zmvoDesktop::DemoElementsOnDesktop() done.")) << harness.log();
    ASSERT_NE(harness.wait_for_window(parent), 0u);
    // Until the icons lie still (their strip of the picture the same three times running; the characters and the
    // light of Mavo's lantern move on beside them): while they fall they hang nearer the eye, larger and off their
    // places.
    int strip = 0;
    for (const auto& e : entries)
        strip = std::max(strip, int(e.bounds.right) / 2 + 4);
    Screenshot shot = harness.screenshot(parent);
    int same = 0;
    for (int tries = 0; tries < kRestTries && same < 2; ++tries)
    {
        ASSERT_TRUE(harness.runs_for_frames(program, kRestFrames));
        Screenshot next = harness.screenshot(parent);
        same = changed_pixels(shot, next, strip) <= 4 ? same + 1 : 0;
        shot = next;
    }
    EXPECT_EQ(same, 2) << "the icons did not come to rest";
    ASSERT_EQ(shot.width, int(width));
    ASSERT_EQ(shot.height, int(height));
    shot.save("e2e-preview-demo");

    // The background colour below the icons, far from the lantern's light at the middle and the lamps that walk in
    // from the right.
    EXPECT_TRUE(zmvo_test::near_rgb(shot.rgb(8, shot.height - 8), zmvo_test::kBackground, 20));
    for (size_t k = 0; k < entries.size(); ++k)
    {
        SCOPED_TRACE(entries[k].text);
        // The icon's place at half scale: an icon there (the standard picture leaves most of its square bare), and
        // not the item's own pattern.
        const int x = (entries[k].position.x + s / 2) / 2, y = (entries[k].position.y + s / 2) / 2;
        const int box = s / 2;
        EXPECT_LT(pixels_near(shot, x - box / 2, y - box / 2, box, box, zmvo_test::kBackground), box * box * 9 / 10);
        EXPECT_EQ(pixels_near(shot, x - box / 2, y - box / 2, box / 2, box / 2, zmvo_test::kTopLeft), 0);
        EXPECT_EQ(pixels_near(shot, x, y - box / 2, box / 2, box / 2, zmvo_test::kTopRight), 0);
    }
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
    EXPECT_EQ(program.exit_code(), 0);
}

} // namespace
