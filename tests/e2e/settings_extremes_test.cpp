// Every setting at the values a user can write into the file by hand: the whole program still starts, draws its
// scene and ends at once on a key, and a run started full screen leaves the file as it found it.
#include "support/fixture_desktop.h"
#include "support/program_harness.h"
#include "win32/shell/shell_windows.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/keysym.h>

namespace
{

using zmvo_test::kEndBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Screenshot;

// Every key of the settings file, in the order the program reads them.
const char* const kKeys[] = {
    "Free Camera Delay", "Camera Speed", "Sleep",     "Desktop detail", "Alternate",
    "Display Physics",   "FPS",          "Demo mode", "debug",          "Additional Zib Number",
    "Lights Number",     "Ambient",      "Emissive",  "PreviewRatio",
};

// The kinds of value a hand-edited file holds: negative, zero, beyond any int, a word, nothing at all.
const char* const kValues[] = {"-1", "0", "99999999999", "many", ""};

std::string settings_with(const std::string& key, const std::string& value, bool log)
{
    std::string text;
    for (const char* k : kKeys)
    {
        const bool is_debug = std::string(k) == "debug";
        if (k == key || (key.empty() && !is_debug))
            text += std::string(k) + "=" + value + "\n";
        else if (is_debug && log)
            text += "debug=1\n";
    }
    return text;
}

// The picture holds more than one colour: a scene, not a cleared screen.
bool drawn(const Screenshot& shot)
{
    if (shot.empty())
        return false;
    return std::any_of(shot.pixels.begin(), shot.pixels.end(), [&](uint32_t p) { return p != shot.pixels[0]; });
}

// Pixels right of `left` that differ between the two pictures: what moves on the floor beside the icons, which
// only the characters (and the lamps they carry) do.
int moved_pixels(const Screenshot& a, const Screenshot& b, int left)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = left; x < a.width; ++x)
            count +=
                a.pixels[size_t(y) * size_t(a.width) + size_t(x)] != b.pixels[size_t(y) * size_t(a.width) + size_t(x)]
                    ? 1
                    : 0;
    return count;
}

class SettingsExtremes : public zmvo_test::DesktopTest
{
};

TEST_F(SettingsExtremes, EveryKeyAtEveryExtremeStartsDrawsAndEndsOnAKey)
{
    make_desktop(12);
    int columns_right = 0;
    for (const auto& e : platform::win32::listview::desktop_entries())
        columns_right = std::max(columns_right, int(e.bounds.right));
    struct Row
    {
        std::string what;
        std::string settings;
        bool log;
    };
    std::vector<Row> rows;
    // All keys at once at each kind of value, the log on to tell how the run went.
    for (const char* v : kValues)
        rows.push_back({std::string("every key at \"") + v + "\"", settings_with("", v, true), true});
    // Each number that is read uncorrected or drives the characters, alone far beyond its range, the others at their
    // defaults: no second's frame of a huge "Sleep" hides what it does. (The switches are on for any number, as at
    // -1; "Lights Number" and "PreviewRatio" are bounded, or not read by a full-screen run.)
    for (const char* k : {"Free Camera Delay", "Camera Speed", "Desktop detail", "Alternate", "Additional Zib Number",
                          "Ambient", "Emissive"})
        rows.push_back({std::string(k) + " alone at 99999999999", settings_with(k, "99999999999", true), true});
    // The log switch itself: on for any non-zero number, off for the rest.
    for (const char* v : kValues)
        rows.push_back({std::string("debug at \"") + v + "\"", settings_with("debug", v, false),
                        std::string(v) == "-1" || std::string(v) == "99999999999"});

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ProgramHarness harness(row.settings);
        ASSERT_NE(harness.display(), nullptr) << "these tests need an X server";
        harness.move_pointer(300, 200);
        const std::string before = harness.settings();
        ProgramProcess program = harness.start({"/s"});
        ASSERT_NE(harness.wait_for_window(), 0u) << harness.log();
        if (row.log)
        {
            ASSERT_TRUE(harness.wait_for_log("Starting message pump")) << harness.log();
        }
        // Frames come, and they show a scene.
        ASSERT_TRUE(harness.runs_for_frames(program, 3)) << harness.log();
        Screenshot before_moves = harness.screenshot();
        EXPECT_TRUE(drawn(before_moves));
        // Mavo walks in every run, whatever the herd and the lamps number; the Zibs and the lamps with him.
        bool moved = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(zmvo_test::kFramesBoundMs);
        while (!moved && std::chrono::steady_clock::now() < end && harness.runs_for_frames(program, 2))
        {
            const Screenshot after = harness.screenshot();
            moved = moved_pixels(before_moves, after, columns_right + 8) > 100;
            before_moves = after;
        }
        EXPECT_TRUE(moved) << "nothing moved beside the icons";
        harness.press_key(XK_space);
        ASSERT_TRUE(program.ends_within(kEndBoundMs));
        EXPECT_EQ(program.exit_code(), 0);
        EXPECT_EQ(harness.settings(), before);
        if (row.log)
        {
            EXPECT_NE(harness.log().find("DoShutdown() <- done."), std::string::npos) << harness.log();
        }
        else
        {
            EXPECT_EQ(harness.log(), "") << "the log was written with debug off";
        }
    }
}

} // namespace
