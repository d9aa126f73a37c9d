// The whole program under the X server with a fixture desktop: icons drop, settle and show their own pictures at
// their places; icons that lie beyond the screen fall off the world; the physics view adds wire boxes.
#include "support/fifo_watchdog.h"
#include "support/fixture_desktop.h"
#include "support/program_harness.h"
#include "win32/shell/icon_table.h"
#include "win32/shell/shell_windows.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace
{

using zmvo_test::kStartBoundMs;
using zmvo_test::near_rgb;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Rgb;
using zmvo_test::Screenshot;

// Frames between two screenshots that must agree for the picture to be at rest, and the most frames to wait for
// that: bodies go to sleep after two simulated seconds at rest, these are fifty.
constexpr int kRestFrames = 15;
constexpr int kRestBoundFrames = 1500;

// How two screenshots differ, for a failure message: the count of changed pixels and the box around them.
std::string changed_pixels(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height)
        return "the screen changed size";
    int count = 0, left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * a.width + x])
            {
                ++count;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return std::to_string(count) + " pixels changed within (" + std::to_string(left) + ", " + std::to_string(top) +
           ")-(" + std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

// A part of the screen, in pixels, clipped to the screen where it is compared.
struct Box
{
    int left, top, right, bottom;
};

// Around the point (x, y), r pixels each way.
Box around(int x, int y, int r)
{
    return Box{x - r, y - r, x + r + 1, y + r + 1};
}

// Mavo's lantern is a point light that reaches the whole floor: as he walks, the floor far from him changes by a
// level or two, while a body that moves, or Mavo himself, changes far more.
constexpr int kLanternDrift = 8;

bool agree_within(const Screenshot& a, const Screenshot& b, const std::vector<Box>& parts)
{
    for (const Box& box : parts)
        for (int y = std::max(0, box.top); y < std::min(a.height, box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(a.width, box.right); ++x)
            {
                const Rgb p = a.rgb(x, y), q = b.rgb(x, y);
                if (std::abs(p.r - q.r) > kLanternDrift || std::abs(p.g - q.g) > kLanternDrift ||
                    std::abs(p.b - q.b) > kLanternDrift)
                    return false;
            }
    return true;
}

class DesktopWorld : public zmvo_test::DesktopTest
{
  protected:
    // The program installed beside its settings file and started full screen on the fixture desktop, which it finds
    // through the environment this fixture set.
    void start(const std::string& settings)
    {
        harness_ = std::make_unique<ProgramHarness>(settings);
        ASSERT_NE(harness_->display(), nullptr) << "these tests need an X server";
        program_ = harness_->start({"/s"});
    }

    // A screenshot, kept for looking at, once two taken kRestFrames frames apart agree within the parts of the
    // screen the test looks at: the bodies there have come to rest. Mavo walks on, wherever he is.
    Screenshot settled_screenshot(const std::string& name, const std::vector<Box>& parts)
    {
        Screenshot last = harness_->screenshot();
        int frames = 0;
        std::string still_moving = "no frames were drawn";
        for (; frames < kRestBoundFrames; frames += kRestFrames)
        {
            if (!harness_->runs_for_frames(program_, kRestFrames))
                break;
            Screenshot next = harness_->screenshot();
            if (next.width == last.width && agree_within(last, next, parts))
            {
                next.save(name);
                return next;
            }
            still_moving = changed_pixels(last, next);
            last = next;
        }
        last.save(name);
        ADD_FAILURE() << "the picture did not come to rest after " << frames << " frames: " << still_moving;
        return last;
    }

    std::unique_ptr<ProgramHarness> harness_;
    ProgramProcess program_;
};

// Constant full light, no pause between frames, the log on for the traces; no Zibs, so that only Mavo moves once
// the bodies are at rest, and the camera keeps the overview.
const char kSettings[] = "Debug=1\nSleep=0\nAlternate=-1\nAmbient=100\nEmissive=0\nAdditional Zib Number=0\n"
                         "Lights Number=0\nFree Camera Delay=0\n";

TEST_F(DesktopWorld, IconsSettleAtTheirPlacesAndThoseBeyondTheScreenFallOffTheWorld)
{
    make_desktop(150);
    const std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), 150u);
    const int s = platform::win32::icons::icon_size();
    ASSERT_NO_FATAL_FAILURE(start(kSettings));
    Display* display = harness_->display();
    const int width = DisplayWidth(display, DefaultScreen(display));
    std::vector<size_t> beyond;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].bounds.left > width)
            beyond.push_back(k);
    ASSERT_FALSE(beyond.empty()) << "the fixture must reach beyond the right edge of the screen";
    ASSERT_TRUE(harness_->wait_for_log("<- TokamakInit() done.")) << harness_->log();
    const int gap_x = (entries[7].position.x + s + entries[17].position.x) / 2;
    std::vector<Box> parts = {around(gap_x, entries[7].position.y + s / 2, 2)};
    for (size_t k = 0; k < 6; ++k)
        parts.push_back(around(entries[k].position.x + s / 2, entries[k].position.y + s / 2, s / 2));
    const Screenshot shot = settled_screenshot("world-e2e-settled", parts);
    ASSERT_GT(shot.width, 0);

    // The first column: each icon shows its own picture, the right way up and not mirrored.
    for (size_t k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(entries[k].text);
        const int x = entries[k].position.x + s / 2, y = entries[k].position.y + s / 2;
        EXPECT_TRUE(near_rgb(shot.rgb(x - s / 4, y - s / 4), zmvo_test::kTopLeft, 40));
        EXPECT_TRUE(near_rgb(shot.rgb(x + s / 4, y - s / 4), zmvo_test::kTopRight, 40));
        EXPECT_TRUE(near_rgb(shot.rgb(x, y + s / 4), zmvo_test::bottom_of(k), 40));
    }
    // The background colour lies between the columns' pictures, far from the lantern's light 0, which stands at the
    // centre until Mavo carries it.
    EXPECT_TRUE(near_rgb(shot.rgb(gap_x, entries[7].position.y + s / 2), zmvo_test::kBackground, 20));

    // Every icon that started beyond the screen falls off the world, one a frame.
    for (size_t k : beyond)
    {
        const std::string trace =
            "zmvoPhysicsIconWrapper::cleanupFallenIcons - iconID=" + std::to_string(k) + " fell and was disposed.";
        EXPECT_TRUE(harness_->wait_for_log(trace, kStartBoundMs)) << trace;
    }
    // Nothing else does.
    const std::string text = harness_->log();
    size_t falls = 0;
    for (size_t at = 0; (at = text.find("fell and was disposed.", at)) != std::string::npos; ++at)
        ++falls;
    EXPECT_EQ(falls, beyond.size());
}

TEST_F(DesktopWorld, ThePhysicsViewDrawsTheFloorAsAWireFrameAndEveryBodyAsAWireBox)
{
    make_desktop(8);
    const std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), 8u);
    const int s = platform::win32::icons::icon_size();
    ASSERT_NO_FATAL_FAILURE(start(std::string(kSettings) + "Display Physics=1\n"));
    ASSERT_TRUE(harness_->wait_for_log("<- TokamakInit() done.")) << harness_->log();
    std::vector<Box> parts;
    for (const platform::win32::listview::DesktopEntry& entry : entries)
        parts.push_back(around(entry.position.x + s / 2, entry.position.y + s / 2, s));
    const Screenshot shot = settled_screenshot("world-e2e-physics", parts);
    ASSERT_GT(shot.width, 0);

    // The pictures are still there, solid.
    const int x0 = entries[0].position.x + s / 2, y0 = entries[0].position.y + s / 2;
    EXPECT_TRUE(near_rgb(shot.rgb(x0 - s / 4, y0 - s / 4), zmvo_test::kTopLeft, 40));
    // Around each icon, just outside its picture, the light grey lines of its box.
    for (size_t k = 0; k < entries.size(); ++k)
    {
        SCOPED_TRACE(entries[k].text);
        const int x = entries[k].position.x + s / 2, y = entries[k].position.y + s / 2;
        int grey = 0;
        for (int yy = std::max(0, y - s); yy < y - s / 4; ++yy)
            for (int xx = std::max(0, x - s); xx < x + s; ++xx)
            {
                const Rgb c = shot.rgb(xx, yy);
                const bool inside = std::abs(xx - x) < s / 2 - 1 && std::abs(yy - y) < s / 2 - 1;
                if (!inside && std::min({c.r, c.g, c.b}) > 110 && std::abs(c.r - c.g) < 50)
                    ++grey;
            }
        EXPECT_GT(grey, 15);
    }
    // The floor is only lines now: most of the open desktop shows the cleared black between them.
    int black = 0, total = 0;
    for (int y = shot.height / 4; y < shot.height * 3 / 4; y += 3)
        for (int x = shot.width / 4; x < shot.width * 3 / 4; x += 3, ++total)
            black += near_rgb(shot.rgb(x, y), Rgb{0, 0, 0}, 8) ? 1 : 0;
    EXPECT_GT(black, total / 2);
}

// A desktop as a user's can be: its wallpaper cut short (a download that stopped, a file being rewritten) and a FIFO
// named like a launcher among its files. The program starts anyway, says why there is no wallpaper, and shows the
// desktop in its background colour with its icons; nothing waits on the FIFO.
TEST_F(DesktopWorld, ABrokenWallpaperAndAFifoOnTheDesktopStillGiveTheDesktop)
{
    make_desktop(6);
    const std::string fifo = desktop_.file("x.desktop");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    zmvo_test::FifoWatchdog watchdog(fifo, kStartBoundMs);
    std::string wallpaper = zmvo_test::bmp_header(640, 480);
    wallpaper[10] = 54;
    wallpaper[28] = 24;
    const std::string path = files_.write("wallpaper.bmp", wallpaper + std::string(1000, '\x40'));
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                 path + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"0\"\n" + desktop_folder_value());
    const std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), 6u); // the FIFO is no item
    const int s = platform::win32::icons::icon_size();
    ASSERT_NO_FATAL_FAILURE(start(kSettings));
    ASSERT_TRUE(harness_->wait_for_log("zmvoDesktop::Init - no wallpaper from " + path)) << harness_->log();
    ASSERT_TRUE(harness_->wait_for_log("<- TokamakInit() done.")) << harness_->log();
    Display* display = harness_->display();
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const int x = entries[0].position.x + s / 2, y = entries[0].position.y + s / 2;
    const Screenshot shot =
        settled_screenshot("world-e2e-broken-wallpaper", {around(width / 2, height - 20, 2),
                                                          around(width - 300, height - 20, 2), around(x, y, s / 2)});
    ASSERT_GT(shot.width, 0);
    // The floor far from the lantern's light 0, which stands at the centre until Mavo carries it.
    EXPECT_TRUE(near_rgb(shot.rgb(shot.width / 2, shot.height - 20), zmvo_test::kBackground, 20));
    // Left of the bottom-right corner, where the credits come and go.
    EXPECT_TRUE(near_rgb(shot.rgb(shot.width - 300, shot.height - 20), zmvo_test::kBackground, 20));
    EXPECT_TRUE(near_rgb(shot.rgb(x - s / 4, y - s / 4), zmvo_test::kTopLeft, 40));
    EXPECT_FALSE(watchdog.fired()) << "the program waited on the FIFO";
}

} // namespace
