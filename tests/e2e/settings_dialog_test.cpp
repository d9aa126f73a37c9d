// The settings road as a user takes it: the dialog opened by the host's /c, driven with xdotool's keys, the
// settings file after OK and Cancel, and the preview pop-up with its engine.
#include "support/program_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace
{

using zmvo_test::kEndBoundMs;
using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;

const char kDialogTitle[] = "Zib'n Mavo Settings";
const char kPopUpTitle[] = "Preview Window";

// xdotool with the arguments, bounded in time; the first line it printed, "" when it failed.
std::string xdotool(const std::string& arguments)
{
    const std::string command =
        "timeout " + std::to_string(kStartBoundMs / 1000) + " xdotool " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char line[256] = "";
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    if (status != 0 || !got)
        return "";
    std::string out(line);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The viewable window of that exact title, once there is one; 0 when none comes within the bound.
unsigned long wait_for_titled_window(const std::string& title)
{
    const std::string found = xdotool("search --sync --onlyvisible --name \"^" + title + "$\"");
    return found.empty() ? 0 : std::strtoul(found.c_str(), nullptr, 10);
}

bool is_viewable(Display* display, unsigned long window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Waits for the window to be viewable (or not), looking at most timeout_ms.
bool becomes_viewable(Display* display, unsigned long window, bool viewable, int timeout_ms = kStartBoundMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (is_viewable(display, window) == viewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return is_viewable(display, window) == viewable;
}

// Keys to the focused window, which the dialog takes when it appears.
void keys(const std::string& names)
{
    ASSERT_EQ(std::system(("xdotool key --delay 50 " + names).c_str()), 0);
}

std::map<std::string, std::string> keys_of(const std::string& ini)
{
    std::map<std::string, std::string> out;
    std::istringstream in(ini);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line[0] != '[')
            out[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return out;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry_of(Display* display, unsigned long window)
{
    Geometry g;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return g;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

class SettingsDialog : public ::testing::Test
{
  protected:
    // Opens the dialog of a fresh install with the given settings and waits for it.
    void open(const std::string& settings, const std::vector<std::string>& arguments = {"/c"})
    {
        harness_ = std::make_unique<ProgramHarness>(settings);
        ASSERT_TRUE(harness_->installed());
        ASSERT_NE(harness_->display(), nullptr) << "these tests need an X server";
        // The pointer stays off the dialog and the pop-up: no window takes it for a drag.
        harness_->move_pointer(2, 2);
        program_ = harness_->start(arguments);
        ASSERT_TRUE(program_.started());
        dialog_ = wait_for_titled_window(kDialogTitle);
        ASSERT_NE(dialog_, 0u) << "no settings dialog appeared";
    }
    // The program's end after the dialog closed, and its status.
    void expect_clean_end()
    {
        ASSERT_TRUE(program_.ends_within(kEndBoundMs));
        EXPECT_EQ(program_.exit_code(), 0);
    }

    std::unique_ptr<ProgramHarness> harness_;
    ProgramProcess program_;
    unsigned long dialog_ = 0;
};

TEST_F(SettingsDialog, OkWritesTheMovedSliderAmongTheTwelveKeys)
{
    open("");
    // The focus starts on the first tab stop, the Zib box; Tab reaches its slider, Right moves it from 16 to 17.
    keys("Tab Right Return");
    expect_clean_end();
    const std::map<std::string, std::string> written = keys_of(harness_->settings());
    EXPECT_EQ(written.at("Additional Zib Number"), "17");
    std::set<std::string> names;
    for (const auto& [name, value] : written)
        names.insert(name);
    const std::set<std::string> twelve = {"Free Camera Delay",     "Camera Speed",  "Sleep",   "Desktop detail",
                                          "Display Physics",       "Alternate",     "FPS",     "Demo mode",
                                          "Additional Zib Number", "Lights Number", "Ambient", "Emissive"};
    EXPECT_EQ(names, twelve);
    // The defaults go back as the slider ranges keep them.
    EXPECT_EQ(written.at("Sleep"), "12");
    EXPECT_EQ(written.at("Emissive"), "8");
    EXPECT_EQ(written.at("Alternate"), "9");
}

TEST_F(SettingsDialog, CancelLeavesTheFileAsItWas)
{
    open("Sleep=7\nAmbient=30\n");
    const std::string before = harness_->settings();
    keys("Tab Right Right Escape");
    expect_clean_end();
    EXPECT_EQ(harness_->settings(), before);
}

TEST_F(SettingsDialog, OkBringsValuesFromTheFileIntoTheSliderRanges)
{
    struct Case
    {
        const char* settings;
        const char* key;
        const char* written;
    };
    const Case cases[] = {
        {"Alternate=-1\n", "Alternate", "-1"}, // the box opens unchecked and OK keeps the cycle off
        {"Alternate=0\n", "Alternate", "-1"},  // 0 opens unchecked too
        {"Ambient=12\n", "Ambient", "10"},     // a multiple of 5
        {"Emissive=7\n", "Emissive", "7"},     // 0.35 stays 0.35
        {"Additional Zib Number=80\n", "Additional Zib Number", "50"},
        {"Sleep=30\n", "Sleep", "20"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        open(c.settings);
        keys("Return");
        expect_clean_end();
        EXPECT_EQ(keys_of(harness_->settings())[c.key], c.written);
    }
}

TEST_F(SettingsDialog, PreviewRunsTheEngineBesideTheDialogAndClosingEndsItsThread)
{
    open("debug=1\n");
    Display* display = harness_->display();
    keys("alt+v");
    const unsigned long popup = wait_for_titled_window(kPopUpTitle);
    ASSERT_NE(popup, 0u) << "Preview opened no pop-up";
    const unsigned long render = harness_->wait_for_window(popup);
    ASSERT_NE(render, 0u) << "no render window inside the pop-up";
    EXPECT_TRUE(harness_->runs_for_frames(program_, 3));

    // "PreviewRatio" 30 of the screen, 12 pixels taller, at the dialog's right edge; the engine fills it.
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    const Geometry p = geometry_of(display, popup);
    const Geometry d = geometry_of(display, dialog_);
    EXPECT_EQ(p.width, 30 * screen_width / 100);
    EXPECT_EQ(p.height, 30 * screen_height / 100 + 12);
    EXPECT_EQ(p.x, d.x + d.width);
    EXPECT_EQ(p.y, d.y);
    const Geometry r = geometry_of(display, render);
    EXPECT_EQ(r.width, p.width);
    EXPECT_EQ(r.height, p.height);
    // The demo desktop, not an empty pop-up: a picture of more than one colour where the pop-up is on the screen
    // (at the dialog's right edge it may reach past the screen's).
    const zmvo_test::Screenshot shot = harness_->screenshot();
    ASSERT_FALSE(shot.empty());
    std::set<uint32_t> colours;
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.height, shot.height); ++y)
        for (int x = std::max(p.x, 0); x < std::min(p.x + p.width, shot.width); ++x)
            colours.insert(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    EXPECT_GT(colours.size(), 8u);

    // The button's second press hides the pop-up, the third shows it again; the engine goes on throughout.
    keys("alt+h");
    EXPECT_TRUE(becomes_viewable(display, popup, false));
    keys("alt+v");
    EXPECT_TRUE(becomes_viewable(display, popup, true));

    keys("Escape");
    expect_clean_end();
    const std::string log = harness_->log();
    EXPECT_EQ(count_of(log, "Starting message pump"), 1u) << log;
    // The program ended only after the preview's engine had shut down.
    EXPECT_EQ(count_of(log, "DoShutdown() <- done."), 1u) << log;
    EXPECT_EQ(harness_->settings().find("Sleep="), std::string::npos) << "Cancel wrote the file";
}

TEST_F(SettingsDialog, OkWithARunningPreviewSavesAndStopsTheEngine)
{
    open("debug=1\nFPS=1\n");
    keys("alt+v");
    const unsigned long popup = wait_for_titled_window(kPopUpTitle);
    ASSERT_NE(popup, 0u);
    ASSERT_NE(harness_->wait_for_window(popup), 0u);
    EXPECT_TRUE(harness_->runs_for_frames(program_, 3));
    keys("Return");
    expect_clean_end();
    EXPECT_EQ(keys_of(harness_->settings())["FPS"], "1");
    EXPECT_EQ(count_of(harness_->log(), "DoShutdown() <- done."), 1u);
}

// A pop-up closed behind the program's back (its X window destroyed by another client) ends the dialog as its close
// does, without OK, and the engine inside it ends with it.
TEST_F(SettingsDialog, APopUpDestroyedFromOutsideEndsTheDialogWithoutSaving)
{
    open("debug=1\nSleep=3\n");
    keys("alt+v");
    const unsigned long popup = wait_for_titled_window(kPopUpTitle);
    ASSERT_NE(popup, 0u);
    ASSERT_NE(harness_->wait_for_window(popup), 0u);
    EXPECT_TRUE(harness_->runs_for_frames(program_, 3));
    const std::string before = harness_->settings();
    ASSERT_EQ(std::system(("xdotool windowclose " + std::to_string(popup)).c_str()), 0);
    expect_clean_end();
    EXPECT_EQ(harness_->settings(), before);
    EXPECT_EQ(count_of(harness_->log(), "DoShutdown() <- done."), 1u);
}

} // namespace
