// The whole show as a user sees it, on a desktop of thirty items of its own on a 1024 x 768 screen: the icons drop and
// settle, the credits fade in, the Zibs kick icons about and over the edge of the world, Mavo puts a fallen one back
// at its place, the camera leaves the overview for its flight and comes back, day turns to night; then a key ends it
// at once and the settings file is as it was. What the log's traces tell is read there; the rest from the screen.
#include "support/credits_picture.h"
#include "support/fixture_desktop.h"
#include "support/private_x_server.h"
#include "support/program_harness.h"
#include "win32/shell/icon_table.h"
#include "win32/shell/shell_windows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/keysym.h>

namespace
{

using platform::win32::listview::DesktopEntry;
using zmvo_test::kEndBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Rgb;
using zmvo_test::Screenshot;

constexpr int kItems = 30;
// The whole story, however slow the machine: far beyond the two minutes it takes on a loaded one.
constexpr int kStoryBoundMs = 10 * 60 * 1000;
// Redraws between two looks at the screen.
constexpr int kLookFrames = 3;

// Looks in a row with the overview's floor that tell the camera is back over the desktop.
constexpr int kBackLooks = 3;

// The default settings but for the two the story needs: no pause between frames, and the log for its traces.
const char kSettings[] = "Sleep=0\ndebug=1\n";

// Whether the pixel is of the colour family: the channel clearly above the other two, at any light.
bool reddish(Rgb c)
{
    return c.r > 40 && c.r > 2 * std::max(c.g, c.b);
}
bool greenish(Rgb c)
{
    return c.g > 40 && c.g > 2 * std::max(c.r, c.b);
}

// Most of the 5 x 5 pixels around (x, y) pass the test.
template <class Test> bool around(const Screenshot& shot, int x, int y, Test test)
{
    int hits = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < shot.width && py < shot.height && test(shot.rgb(px, py)))
                ++hits;
        }
    return hits >= 13;
}

// The item's own pattern icon lies at its place: red top-left quarter, green top-right quarter.
bool icon_at_place(const Screenshot& shot, const DesktopEntry& e, int s)
{
    const int x = e.position.x, y = e.position.y;
    return around(shot, x + s / 4, y + s / 4, reddish) && around(shot, x + 3 * s / 4, y + s / 4, greenish);
}

// An icon's pattern where no icon has its place: a red quarter with a green one beside it, in any direction, as a
// kicked icon shows wherever it comes to lie and however it turned.
bool icon_off_its_place(const Screenshot& shot, const std::vector<DesktopEntry>& entries, int s)
{
    auto at_a_place = [&](int x, int y) {
        for (const DesktopEntry& e : entries)
            if (x >= e.position.x - 4 && x < e.position.x + s + 4 && y >= e.position.y - 4 && y < e.position.y + s + 4)
                return true;
        return false;
    };
    const int reach = s / 2;
    for (int y = 2; y < shot.height - 2; y += 3)
        for (int x = 2; x < shot.width - 2; x += 3)
        {
            if (!reddish(shot.rgb(x, y)) || at_a_place(x, y) || !around(shot, x, y, reddish))
                continue;
            for (int d = 0; d < 8; ++d)
            {
                const double angle = d * 3.14159265 / 4;
                const int gx = x + int(std::lround(reach * std::cos(angle)));
                const int gy = y + int(std::lround(reach * std::sin(angle)));
                if (gx >= 0 && gy >= 0 && gx < shot.width && gy < shot.height && !at_a_place(gx, gy) &&
                    around(shot, gx, gy, greenish))
                    return true;
            }
        }
    return false;
}

double luminance(uint32_t p)
{
    return 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
}

// The grey levels of a rectangle, row by row.
std::vector<double> patch(const Screenshot& shot, const RECT& r)
{
    std::vector<double> out;
    for (int y = std::max(0, int(r.top)); y < std::min(shot.height, int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(shot.width, int(r.right)); ++x)
            out.push_back(luminance(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]));
    return out;
}

// Normalised cross-correlation of two patches of the same rectangle: 1 for the same picture under any light, near 0
// for unrelated ones.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa <= 0 || bb <= 0 ? 0.0 : ab / std::sqrt(aa * bb);
}

// The median grey level of the open floor, right of the icon columns and above the credits' corner.
double floor_median(const Screenshot& shot, int left)
{
    std::vector<double> values;
    for (int y = 0; y < shot.height - 150; y += 4)
        for (int x = left; x < shot.width; x += 4)
            values.push_back(luminance(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]));
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The share of the credits picture's opaque pixels that the screen shows in their colour at the corner.
double credits_shown(const Screenshot& shot, const zmvo_test::CreditsPicture& picture)
{
    const int left = zmvo_test::credits_left(shot.width), top = zmvo_test::credits_top(shot.height);
    long counted = 0, matching = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            if (!picture.opaque[picture.at(x, y)])
                continue;
            ++counted;
            const Rgb want = picture.colours[picture.at(x, y)], got = shot.rgb(left + x, top + y);
            if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
                ++matching;
        }
    return counted == 0 ? 0.0 : double(matching) / double(counted);
}

// A wallpaper of the screen's size with a structure that tells one place of the floor from another under any light:
// blocks of two colours in a fixed random order (neither of them black, which the floor makes transparent).
std::string block_wallpaper(int width, int height)
{
    const int block = 16;
    const int row_bytes = (width * 3 + 3) & ~3;
    std::string bmp = zmvo_test::bmp_header(width, height);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = char(v >> (8 * i));
    };
    put32(2, uint32_t(54 + row_bytes * height));
    put32(10, 54);
    bmp[26] = 1;
    bmp[28] = 24;
    uint32_t state = 20061219;
    std::vector<bool> light(size_t((width / block + 1) * (height / block + 1)));
    for (size_t i = 0; i < light.size(); ++i)
    {
        state = state * 1103515245u + 12345u;
        light[i] = (state >> 16) & 1;
    }
    std::string pixels(size_t(row_bytes) * size_t(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Bottom-up rows; blue, green, red.
            const bool on = light[size_t((y / block) * (width / block + 1) + x / block)];
            char* p = &pixels[size_t(height - 1 - y) * size_t(row_bytes) + size_t(x) * 3];
            p[0] = char(on ? 230 : 110);
            p[1] = char(on ? 210 : 60);
            p[2] = char(on ? 200 : 30);
        }
    return bmp + pixels;
}

// The open floor in squares, right of the icon columns and clear of the credits' corner: the places whose picture
// tells the view.
std::vector<RECT> floor_squares(int left, int width, int height)
{
    std::vector<RECT> out;
    for (int y = 8; y + 48 <= height - 8; y += 96)
        for (int x = left + 8; x + 48 <= width - 8; x += 96)
            if (x + 48 < zmvo_test::credits_left(width) || y + 48 < zmvo_test::credits_top(height))
                out.push_back(RECT{x, y, x + 48, y + 48});
    return out;
}

// The icon identifiers of the log's lines "...iconID=<n><tail>", in the log's order.
std::vector<int> ids_in(const std::string& log, const std::string& tail)
{
    std::vector<int> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find("iconID="), end = line.find(tail);
        if (at != std::string::npos && end != std::string::npos)
            out.push_back(std::stoi(line.substr(at + 7, end - at - 7)));
    }
    return out;
}

// The lines of the two icon-wrapper traces, in order, as (fell?, id).
std::vector<std::pair<bool, int>> falls_and_returns(const std::string& log)
{
    std::vector<std::pair<bool, int>> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find("iconID=");
        if (at == std::string::npos)
            continue;
        const bool fell = line.find(" fell and was disposed.") != std::string::npos;
        const bool back = line.find(" was recycled.") != std::string::npos;
        if (fell || back)
            out.push_back({fell, std::stoi(line.substr(at + 7))});
    }
    return out;
}

// An icon put back that had fallen and had not been put back since: the first such, or -1.
int first_put_back_after_its_fall(const std::string& log)
{
    std::multiset<int> fallen;
    for (const auto& [fell, id] : falls_and_returns(log))
    {
        if (fell)
            fallen.insert(id);
        else if (fallen.count(id) > 0)
            return id;
        else
            return -2; // put back without a fall: no story of ours
    }
    return -1;
}

class Story : public zmvo_test::DesktopTest
{
};

TEST_F(Story, TheWholeShowOnOneDesktop)
{
    // A screen of exactly 1024 x 768 of the story's own; the fixture desktop is laid out on it.
    zmvo_test::PrivateXServer server("1024x768x24");
    ASSERT_TRUE(server.running()) << "Xvfb could not be started";
    environment_.set("DISPLAY", server.display());
    make_desktop(kItems);
    const std::string wallpaper = files_.write("blocks.bmp", block_wallpaper(1024, 768));
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                 wallpaper + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"2\"\n" + desktop_folder_value());
    const std::vector<DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), size_t(kItems));
    const int s = platform::win32::icons::icon_size();
    // Several items lie at the screen's edges: the left column, the top row and the bottom row.
    int right_of_columns = 0;
    bool top = false, bottom = false;
    for (const DesktopEntry& e : entries)
    {
        right_of_columns = std::max(right_of_columns, int(e.bounds.right));
        top = top || e.bounds.top <= 2;
        bottom = bottom || e.bounds.bottom >= 768 - 40;
    }
    ASSERT_TRUE(top && bottom && entries[0].bounds.left == 0) << "the fixture no longer reaches the screen's edges";

    const zmvo_test::CreditsPicture credits = zmvo_test::decode_credits_bmp(zmvo_test::credits_file());
    ASSERT_FALSE(credits.empty()) << "the credits picture is missing from the build's assets";

    ProgramHarness harness(kSettings);
    ASSERT_NE(harness.display(), nullptr);
    const std::string settings_before = harness.settings();
    harness.move_pointer(1000, 700);
    ProgramProcess program = harness.start({"/s"});
    ASSERT_TRUE(harness.wait_for_log("Starting message pump")) << harness.log();

    // What the screen has shown so far, in the order the story tells it.
    bool airborne = false; // the floor drawn and the icons not yet at their places
    bool settled = false;  // every icon at its place, twice running
    bool credits_absent = false, credits_whole = false;
    bool fell_noted = false, put_back_noted = false;
    bool kicked = false; // in the overview, an icon away from every icon's place
    bool away = false;   // the view left the overview: hardly a square of the floor where it was
    bool back = false;   // and came back to it
    bool night = false;  // the floor of that overview far darker than the settled day's
    int settled_run = 0;
    int overview_run = 0;
    const std::vector<RECT> squares = floor_squares(right_of_columns, 1024, 768);
    std::vector<std::vector<double>> floor_reference; // the settled overview's floor squares
    double day_floor = 0.0;
    std::string timeline;
    const auto begin = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count() /
               1000.0;
    };
    auto note = [&](const std::string& what, const Screenshot& shot, const std::string& picture) {
        std::ostringstream line;
        line.precision(3);
        line << seconds() << " s: " << what << "\n";
        timeline += line.str();
        shot.save("story-" + picture);
    };

    auto told = [&] {
        const std::string log = harness.log();
        return airborne && settled && credits_absent && credits_whole && kicked && away && back && night &&
               !ids_in(log, " fell and was disposed.").empty() && first_put_back_after_its_fall(log) >= 0;
    };
    while (!told())
    {
        if (seconds() * 1000 > kStoryBoundMs)
        {
            harness.screenshot().save("story-unfinished");
            FAIL() << "the story was not told in time:\n" << timeline;
        }
        ASSERT_TRUE(harness.runs_for_frames(program, kLookFrames)) << "the program ended:\n" << timeline;
        const Screenshot shot = harness.screenshot();
        ASSERT_EQ(shot.width, 1024);
        ASSERT_EQ(shot.height, 768);

        // The traces, noted on the timeline when they first come.
        const std::string log_now = harness.log();
        if (!fell_noted && !ids_in(log_now, " fell and was disposed.").empty())
        {
            fell_noted = true;
            note("icon " + std::to_string(ids_in(log_now, " fell and was disposed.")[0]) + " fell off the world", shot,
                 "fell");
        }
        const int put_back = first_put_back_after_its_fall(log_now);
        if (!put_back_noted && put_back >= 0)
        {
            put_back_noted = true;
            note("Mavo put icon " + std::to_string(put_back) + " back at its place", shot, "put-back");
        }

        const double corner = credits_shown(shot, credits);
        if (!credits_absent && !credits_whole && corner < 0.05)
        {
            credits_absent = true;
            note("the credits' corner is empty", shot, "credits-absent");
        }
        if (credits_absent && !credits_whole && corner > 0.99)
        {
            credits_whole = true;
            note("the credits have faded in", shot, "credits");
        }

        int at_place = 0;
        for (const DesktopEntry& e : entries)
            at_place += icon_at_place(shot, e, s) ? 1 : 0;
        if (!settled)
        {
            // The floor is drawn right of the columns while the icons hang above their places.
            const bool floor = shot.pixels[384 * 1024 + size_t(right_of_columns) + 40] != 0;
            if (!airborne && floor && at_place < kItems / 2)
            {
                airborne = true;
                note("the icons drop", shot, "dropping");
            }
            settled_run = airborne && at_place == kItems ? settled_run + 1 : 0;
            if (settled_run == 2)
            {
                settled = true;
                for (const RECT& r : squares)
                    floor_reference.push_back(patch(shot, r));
                day_floor = floor_median(shot, right_of_columns);
                note("every icon lies at its place", shot, "settled");
            }
            continue;
        }

        // The view, from the floor's own picture: where the overview showed each square of it.
        int squares_here = 0;
        for (size_t k = 0; k < squares.size(); ++k)
            squares_here += correlation(floor_reference[k], patch(shot, squares[k])) > 0.5 ? 1 : 0;
        const bool overview = squares_here * 10 >= int(squares.size()) * 6;
        if (!away && squares_here * 10 <= int(squares.size()))
        {
            away = true;
            note("the camera has left the overview", shot, "flight");
        }
        overview_run = overview ? overview_run + 1 : 0;
        if (away && !back && overview_run >= kBackLooks)
        {
            back = true;
            const double floor = floor_median(shot, right_of_columns);
            night = floor < 0.4 * day_floor;
            note("the camera is back over the desktop, floor " + std::to_string(floor) + " against the day's " +
                     std::to_string(day_floor),
                 shot, "back");
        }

        // An icon kicked away: seen lying where no icon had its place, while the view is the overview's.
        if (!kicked && overview && icon_off_its_place(shot, entries, s))
        {
            kicked = true;
            note("an icon lies away from every icon's place", shot, "kicked");
        }
        if (back && !night)
            break;
    }
    EXPECT_TRUE(night) << "the camera came back by day:\n" << timeline;

    const std::string log = harness.log();
    EXPECT_FALSE(ids_in(log, " fell and was disposed.").empty());
    EXPECT_GE(first_put_back_after_its_fall(log), 0) << log;

    // A key ends it at once, the way it always ends: through the pump's end and the shut-down.
    harness.press_key(XK_space);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_NE(harness.log().find("DoShutdown() <- done."), std::string::npos);
    EXPECT_EQ(harness.settings(), settings_before);
    std::cout << "the story, " << seconds() << " s:\n" << timeline;
}

} // namespace
