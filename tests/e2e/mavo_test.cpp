// The whole program under the X server with a fixture desktop that reaches beyond the screen's right edge: Mavo
// fetches every icon that falls off the world and hands it back, and over a long run with no pause between frames
// the fallen list empties and stays empty.
#include "support/fixture_desktop.h"
#include "support/program_harness.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace
{

using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;

// Frames of the long run after every icon is back, with no pause between frames, and the longest they may take.
constexpr int kLongRunFrames = 3000;
constexpr int kLongRunBoundMs = 300000;

// The longest Mavo may take to fetch every icon of the fixture: far beyond his walks across the screen and his
// recycle animations of a few seconds each, so that only a fetch that never comes fails.
constexpr int kFetchBoundMs = 240000;

const char kFellTrace[] = "zmvoPhysicsIconWrapper::cleanupFallenIcons - iconID=";
const char kFellEnd[] = " fell and was disposed.";
const char kRecycledTrace[] = "zmvoPhysicsIconWrapper::LastIconWasRecycled - iconID=";
const char kRecycledEnd[] = " was recycled.";

// One fall or one hand-back, in the log's order.
struct Event
{
    bool fell;
    int id;
};

std::vector<Event> events_of(const std::string& log)
{
    std::vector<Event> events;
    size_t at = 0;
    while (true)
    {
        const size_t fell = log.find(kFellTrace, at);
        const size_t back = log.find(kRecycledTrace, at);
        if (fell == std::string::npos && back == std::string::npos)
            break;
        const bool isFall = back == std::string::npos || (fell != std::string::npos && fell < back);
        const size_t start = (isFall ? fell : back) + (isFall ? sizeof(kFellTrace) : sizeof(kRecycledTrace)) - 1;
        events.push_back({isFall, std::atoi(log.c_str() + start)});
        at = start;
    }
    return events;
}

class MavoRun : public zmvo_test::DesktopTest
{
  protected:
    // A desktop of `n` items whose last columns lie beyond the right edge of the screen, and the program started on
    // it full screen; the items beyond the edge, in identifier order.
    std::vector<int> start(size_t n, const std::string& settings)
    {
        make_desktop(n);
        harness_ = std::make_unique<ProgramHarness>(settings);
        EXPECT_NE(harness_->display(), nullptr) << "these tests need an X server";
        if (harness_->display() == nullptr)
            return {};
        Display* display = harness_->display();
        const int width = DisplayWidth(display, DefaultScreen(display));
        std::vector<int> beyond;
        const std::vector<platform::win32::listview::DesktopEntry> entries =
            platform::win32::listview::desktop_entries();
        EXPECT_EQ(entries.size(), n);
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].bounds.left > width)
                beyond.push_back(int(k));
        program_ = harness_->start({"/s"});
        return beyond;
    }

    std::unique_ptr<ProgramHarness> harness_;
    ProgramProcess program_;
};

// No Zibs and no lamp carriers, so that only the icons beyond the edge fall; constant light, no pause between
// frames, the overview throughout, the log on for the traces.
const char kQuietSettings[] = "Debug=1\nSleep=0\nAlternate=-1\nAmbient=100\nFree Camera Delay=0\n"
                              "Additional Zib Number=0\nLights Number=0\n";

TEST_F(MavoRun, EveryIconBeyondTheScreensEdgeIsHandedBackAndTheFallenListStaysEmpty)
{
    const std::vector<int> beyond = start(144, kQuietSettings);
    ASSERT_TRUE(program_.started());
    ASSERT_GE(beyond.size(), 2u) << "the fixture must reach beyond the right edge of the screen";
    ASSERT_TRUE(harness_->wait_for_log("DoInit() <- Initialization done.")) << harness_->log();

    for (int k : beyond)
    {
        const std::string fell = kFellTrace + std::to_string(k) + kFellEnd;
        EXPECT_TRUE(harness_->wait_for_log(fell, kStartBoundMs)) << fell;
    }
    for (int k : beyond)
    {
        const std::string back = kRecycledTrace + std::to_string(k) + kRecycledEnd;
        EXPECT_TRUE(harness_->wait_for_log(back, kFetchBoundMs)) << back << "\n" << harness_->log();
    }
    // Their places lie beyond the ground's edge, where they would fall off the world again at once and keep him
    // from the others for ever: each went back to the edge where Mavo stood. Over a long run with no pause between
    // frames none falls again, and the fallen list, never longer than the icons beyond the edge, stays empty.
    ASSERT_TRUE(harness_->runs_for_frames(program_, kLongRunFrames, kLongRunBoundMs));
    const std::string log = harness_->log();
    size_t longest = 0;
    long length = 0;
    std::map<int, int> falls, backs;
    for (const Event& e : events_of(log))
    {
        length += e.fell ? 1 : -1;
        ASSERT_GE(length, 0) << "an icon was handed back that had not fallen";
        longest = std::max(longest, size_t(length));
        ++(e.fell ? falls : backs)[e.id];
    }
    EXPECT_LE(longest, beyond.size());
    EXPECT_EQ(length, 0) << "icons still wait in the fallen list";
    for (int k : beyond)
    {
        EXPECT_EQ(falls[k], 1) << "icon " << k << " fell again after it was handed back";
        EXPECT_EQ(backs[k], 1) << "icon " << k;
    }
    // Nothing but those icons ever fell.
    EXPECT_EQ(falls.size(), beyond.size());
}

} // namespace
