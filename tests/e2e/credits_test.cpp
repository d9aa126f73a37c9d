// The credits on the whole program: the picture fading in and out in the bottom-right corner of the full-screen
// run, exactly in its rectangle, and never in a preview.
#include "support/credits_picture.h"
#include "support/program_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{

using zmvo_test::CreditsPicture;
using zmvo_test::kEndBoundMs;
using zmvo_test::kFramesBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Screenshot;

// The share of the picture's pixels of one kind (opaque, or keyed out) that a screenshot shows within `tolerance`
// of their colour (black for keyed-out ones), the picture's top-left corner at (left, top). Opaque pixels cover
// whatever the scene draws under them, so a shown picture matches whatever the desktop looks like.
double share_shown(const Screenshot& shot, const CreditsPicture& picture, int left, int top, int tolerance = 3,
                   bool opaque = true, int brightest_at_least = 0)
{
    long counted = 0, matching = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            if (picture.opaque[picture.at(x, y)] != opaque)
                continue;
            const zmvo_test::Rgb own = picture.colours[picture.at(x, y)];
            if (std::max({own.r, own.g, own.b}) < brightest_at_least)
                continue;
            ++counted;
            const int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height)
                continue;
            const zmvo_test::Rgb want = opaque ? picture.colours[picture.at(x, y)] : zmvo_test::Rgb{0, 0, 0};
            const zmvo_test::Rgb got = shot.rgb(sx, sy);
            if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                std::abs(got.b - want.b) <= tolerance)
                ++matching;
        }
    return counted == 0 ? 0.0 : double(matching) / double(counted);
}

double share_in_corner(const Screenshot& shot, const CreditsPicture& picture, int tolerance = 3, bool opaque = true)
{
    return share_shown(shot, picture, zmvo_test::credits_left(shot.width), zmvo_test::credits_top(shot.height),
                       tolerance, opaque);
}

// Screenshots of the window until one passes `done`, for at most timeout_ms; the last one taken.
template <class Done>
Screenshot screenshot_until(ProgramHarness& harness, unsigned long window, Done done, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Screenshot shot;
    do
    {
        harness.wait_for_frames(2, timeout_ms);
        shot = harness.screenshot(window);
        if (!shot.empty() && done(shot))
            break;
    } while (std::chrono::steady_clock::now() < end);
    return shot;
}

CreditsPicture credits_picture()
{
    return zmvo_test::decode_credits_bmp(zmvo_test::credits_file());
}

} // namespace

// Shown: the whole picture, every opaque pixel in its colour, exactly 6 pixels from the right and bottom edges (a
// pixel off either way no longer matches), the scene showing through where the picture is black. Then, once the
// fade-out is over, hidden: not even a trace of it.
TEST(CreditsTest, FullScreenRunShowsAndHidesTheCreditsInTheCorner)
{
    const CreditsPicture picture = credits_picture();
    ASSERT_FALSE(picture.empty()) << "the credits picture is missing from the build's assets";
    ProgramHarness harness("debug=1\n");
    harness.move_pointer(300, 200);
    ProgramProcess program = harness.start({"/s"});
    const unsigned long window = harness.wait_for_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(harness.wait_for_log("<- initCopyright() done.")) << harness.log();

    const Screenshot shown = screenshot_until(
        harness, window, [&](const Screenshot& s) { return share_in_corner(s, picture) > 0.99; }, kFramesBoundMs);
    shown.save("e2e-credits-shown");
    ASSERT_GT(share_in_corner(shown, picture), 0.99) << "the picture never showed whole";
    EXPECT_EQ(zmvo_test::credits_left(shown.width), shown.width - 262);
    EXPECT_EQ(zmvo_test::credits_top(shown.height), shown.height - 134);
    const int left = zmvo_test::credits_left(shown.width), top = zmvo_test::credits_top(shown.height);
    for (const auto& off : {std::pair<int, int>{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        EXPECT_LT(share_shown(shown, picture, left + off.first, top + off.second), 0.97)
            << "shifted by (" << off.first << ", " << off.second << ")";

    EXPECT_LT(share_in_corner(shown, picture, 3, false), 0.5) << "the keyed-out black drawn black";

    // The picture stays three seconds, then fades out in 29 frames and stays away for 72 seconds: 60 frames after
    // the fade-out began it is away.
    const Screenshot fading = screenshot_until(
        harness, window, [&](const Screenshot& s) { return share_in_corner(s, picture) < 0.05; }, kFramesBoundMs);
    ASSERT_LT(share_in_corner(fading, picture), 0.05) << "the picture never began to go";
    ASSERT_TRUE(harness.runs_for_frames(program, 60));
    const Screenshot hidden = harness.screenshot(window);
    hidden.save("e2e-credits-hidden");
    EXPECT_LT(share_in_corner(hidden, picture, 24), 0.01) << "a trace of the picture while it is away";

    EXPECT_FALSE(program.ends_within(0));
    harness.press_key(XK_Escape);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
}

// A preview the size of the screen, so that the credits would land 1:1 in its corner: for well beyond the first
// fade-in no frame shows any of them.
TEST(CreditsTest, APreviewNeverShowsTheCredits)
{
    const CreditsPicture picture = credits_picture();
    ASSERT_FALSE(picture.empty());
    ProgramHarness harness("debug=1\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr) << "these tests need an X server";
    const int width = DisplayWidth(display, DefaultScreen(display)),
              height = DisplayHeight(display, DefaultScreen(display));
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                                              unsigned(height), 0, 0, 0x202020);
    XMapWindow(display, parent);
    XSync(display, False);
    ProgramProcess program = harness.start({"/p", std::to_string(parent)});
    ASSERT_NE(harness.wait_for_window(parent), 0u);
    ASSERT_TRUE(harness.wait_for_log("<- initCopyright() done.")) << harness.log();

    // The first fade-in of a full-screen run is whole after 101 frames and the picture then stays 151; a preview
    // gets three times as many frames for the same times, so 800 frames reach the whole picture. Only its bright
    // pixels (lettering, rule, frame) are looked for, matched as closely as the full-screen run matches them: the
    // dark panel comes near a dark floor at night, or the host's background before the first picture.
    double most = 0.0;
    for (int look = 0; look < 80; ++look)
    {
        ASSERT_TRUE(harness.runs_for_frames(program, 10));
        const Screenshot shot = harness.screenshot(parent);
        ASSERT_EQ(shot.width, width);
        most = std::max(most, share_shown(shot, picture, zmvo_test::credits_left(shot.width),
                                          zmvo_test::credits_top(shot.height), 3, true, 128));
        if (look == 79)
            shot.save("e2e-credits-preview");
    }
    EXPECT_LT(most, 0.01);
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
}
