// The whole program with its Zibs on a fixture desktop: icons are claimed, kicked and fall off the world; the lamp
// carriers light the floor at night; the camera leaves the overview for a character and comes back; a key still ends
// the screen saver at once.
#include "support/fixture_desktop.h"
#include "support/program_harness.h"

#include <cstdlib>
#include <memory>
#include <string>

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

// How long the herd is given to claim, kick and push an icon over the edge: minutes of its play on a loaded machine,
// where a few seconds are usual.
constexpr int kPlayBoundMs = 180000;
// Frames after which the dropped icons and titles lie on the floor.
constexpr int kDropFrames = 75;
// The most of the picture that may differ from the overview's first picture when the view is back in it.
constexpr double kOverviewChange = 0.3;

// Night: a constant 10 % ambient, so that what the lamps light stands out.
const char kNight[] = "Debug=1\nSleep=0\nAlternate=-1\nAmbient=10\nEmissive=0\n";

// Floor pixels a light brightens: blue well above the night floor's and above red and green, as the blue background
// is under a light; the Zibs' teal, the helmets and the white titles are not.
int lit_floor_pixels(const Screenshot& shot)
{
    int count = 0;
    for (uint32_t p : shot.pixels)
    {
        const zmvo_test::Rgb c = zmvo_test::rgb_of(p);
        if (c.b > 70 && c.b > c.r + 40 && c.b > c.g + 15)
            ++count;
    }
    return count;
}

// The share of pixels that differ from `reference` by more than a little in any channel.
double changed_share(const Screenshot& reference, const Screenshot& shot)
{
    if (reference.width != shot.width || reference.height != shot.height || shot.pixels.empty())
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i)
    {
        const zmvo_test::Rgb a = zmvo_test::rgb_of(reference.pixels[i]), b = zmvo_test::rgb_of(shot.pixels[i]);
        if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24)
            ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(shot.pixels.size());
}

class Herd : public zmvo_test::DesktopTest
{
  protected:
    void start(const std::string& settings)
    {
        harness_ = std::make_unique<ProgramHarness>(settings);
        ASSERT_NE(harness_->display(), nullptr) << "these tests need an X server";
        harness_->move_pointer(300, 200);
        program_ = harness_->start({"/s"});
        ASSERT_NE(harness_->wait_for_window(), 0u);
        ASSERT_TRUE(harness_->wait_for_log("Starting message pump")) << harness_->log();
    }

    std::unique_ptr<ProgramHarness> harness_;
    ProgramProcess program_;
};

TEST_F(Herd, ZibsClaimAndKickIconsOverTheEdgeAndAKeyStillEndsTheScreenSaver)
{
    // Every icon lies on the screen and nothing but a Zib's kick moves one once it has settled, so an icon that
    // falls off the world was claimed and kicked over the edge.
    make_desktop(40);
    ASSERT_NO_FATAL_FAILURE(start(std::string(kNight) + "Additional Zib Number=16\nLights Number=7\n"));
    EXPECT_TRUE(harness_->wait_for_log("fell and was disposed.", kPlayBoundMs)) << harness_->log();
    const Screenshot shot = harness_->screenshot();
    shot.save("e2e-herd-night");
    ASSERT_FALSE(shot.empty());

    // The key ends it at once, however busy the herd keeps the frames.
    harness_->press_key(XK_space);
    EXPECT_TRUE(program_.ends_within(kEndBoundMs));
    EXPECT_NE(harness_->log().find("DoShutdown() <- done."), std::string::npos);
}

TEST_F(Herd, TheLampCarriersLightTheFloorAtNight)
{
    make_desktop(6);
    // As many Zibs either way; only the carriers bring lamps.
    int lit[2] = {0, 0};
    for (int lamps : {0, 7})
    {
        ASSERT_NO_FATAL_FAILURE(start(std::string(kNight) + "Additional Zib Number=" + std::to_string(23 - lamps) +
                                      "\nLights Number=" + std::to_string(lamps) + "\n"));
        ASSERT_TRUE(harness_->runs_for_frames(program_, kDropFrames));
        const Screenshot shot = harness_->screenshot();
        ASSERT_FALSE(shot.empty());
        shot.save("e2e-herd-lamps-" + std::to_string(lamps));
        lit[lamps == 0 ? 0 : 1] = lit_floor_pixels(shot);
        harness_->press_key(XK_space);
        ASSERT_TRUE(program_.ends_within(kEndBoundMs));
        harness_.reset();
    }
    // Seven spots of a few thousand pixels each against the lantern's glow alone.
    EXPECT_GT(lit[1], lit[0] + 7 * 1500) << "without lamps " << lit[0] << ", with " << lit[1];
}

TEST_F(Herd, TheCameraLeavesTheOverviewForACharacterAndComesBack)
{
    make_desktop(6);
    // Few characters and full light: in the overview the picture changes only where they walk.
    ASSERT_NO_FATAL_FAILURE(start("Debug=1\nSleep=0\nAlternate=-1\nAmbient=100\nAdditional Zib Number=2\n"
                                  "Lights Number=1\nFree Camera Delay=50\n"));
    ASSERT_TRUE(harness_->runs_for_frames(program_, kDropFrames));
    const Screenshot overview = harness_->screenshot();
    overview.save("e2e-camera-overview");
    // The overview lasts 500 frames and the flight as many more; the bound is three times the whole cycle.
    bool left = false, back = false;
    double most = 0.0, least = 1.0;
    Screenshot last;
    for (int frames = 0; frames < 3 * 1100 && !back; frames += 20)
    {
        ASSERT_TRUE(harness_->runs_for_frames(program_, 20));
        const Screenshot shot = harness_->screenshot();
        const double share = changed_share(overview, shot);
        most = std::max(most, share);
        if (left)
            least = std::min(least, share);
        last = shot;
        if (!left && share > 0.5)
        {
            left = true;
            shot.save("e2e-camera-away");
        }
        // Back in the overview the characters are elsewhere: Mavo alone, a sixth of the screen's height across
        // with his lantern's glow around him, changes a tenth of the picture or more where he was and where he is,
        // and kicked icons add theirs; a flight's view changes more than half of it.
        else if (left && share < kOverviewChange)
        {
            back = true;
            shot.save("e2e-camera-back");
        }
    }
    EXPECT_TRUE(left) << "the view never left the overview; at most " << most << " of the picture changed";
    if (!back)
        last.save("e2e-camera-last");
    EXPECT_TRUE(back) << "the view did not come back to the overview; at least " << least
                      << " of the picture differed from it after it left";
    harness_->press_key(XK_space);
    EXPECT_TRUE(program_.ends_within(kEndBoundMs));
}

} // namespace
