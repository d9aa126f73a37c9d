// The whole program under the X server with a fixture desktop: icons drop, settle and show their own pictures at
// their places; icons that lie beyond the screen fall off the world; the physics view adds wire boxes.
#include "world/world_fixture.h"

#include "win32/shell/icon_table.h"
#include "win32/shell/shell_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using world_fixture::Rgb8;

struct Shot
{
    int width = 0, height = 0;
    std::vector<Rgb8> pixels;
    Rgb8 at(int x, int y) const
    {
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

bool near(Rgb8 a, Rgb8 b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class DesktopWorld : public world_fixture::PatternDesktop
{
  protected:
    void SetUp() override
    {
        PatternDesktop::SetUp();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "these tests need an X server";
    }
    void TearDown() override
    {
        stop();
        if (display_)
            XCloseDisplay(display_);
        PatternDesktop::TearDown();
    }

    // The program copied beside its settings file, started full screen on the fixture desktop.
    void start(const std::string& settings)
    {
        fs::copy_file(ZMVO_PROGRAM, fs::path(install_.path()) / "zibnmavo");
        std::ofstream(fs::path(install_.path()) / "zibnmavo.ini") << "[zibnmavo]\n" << settings;
        pid_ = fork();
        if (pid_ == 0)
        {
            if (chdir(install_.path().c_str()) != 0)
                _exit(127);
            std::string program = install_.path() + "/zibnmavo", s = "/s";
            char* argv[] = {program.data(), s.data(), nullptr};
            execv(argv[0], argv);
            _exit(127);
        }
    }
    void stop()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::string log() const
    {
        std::ifstream in(install_.path() + "/zibnmavo.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the log holds `text`, at most timeout_ms.
    bool log_shows(const std::string& text, int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do
        {
            if (log().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    Shot screenshot(const std::string& name)
    {
        Shot shot;
        Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root, &attributes);
        XImage* image = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                shot.pixels.push_back({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
            }
        XDestroyImage(image);
        // Kept for looking at: the build folder when the tests run under ctest.
        const char* dir = std::getenv("ZMVO_BINARY_DIR");
        const std::string base = std::string(dir ? dir : ".") + "/" + name;
        {
            std::ofstream out(base + ".ppm", std::ios::binary);
            out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
            for (const Rgb8& c : shot.pixels)
                out << char(c.r) << char(c.g) << char(c.b);
        }
        const std::string command = "convert '" + base + ".ppm' '" + base + ".png' 2>/dev/null && rm -f '" +
                                    base + ".ppm'";
        (void)std::system(command.c_str());
        return shot;
    }

    // A screenshot once two taken a second apart agree: the bodies have come to rest (at most timeout_ms).
    Shot settled_screenshot(const std::string& name, int timeout_ms)
    {
        Shot last = screenshot(name);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Shot next = screenshot(name);
            bool same = next.width == last.width && next.pixels.size() == last.pixels.size();
            for (size_t i = 0; same && i < next.pixels.size(); ++i)
                same = near(next.pixels[i], last.pixels[i], 0);
            if (same)
                return next;
            last = next;
        }
        ADD_FAILURE() << "the picture did not come to rest";
        return last;
    }

    Display* display_ = nullptr;
    fixture::TempFolder install_;
    pid_t pid_ = -1;
};

// Constant full light, no pause between frames, the log on for the traces.
const char kSettings[] = "Debug=1\nSleep=0\nAlternate=-1\nAmbient=100\nEmissive=0\n";

TEST_F(DesktopWorld, IconsSettleAtTheirPlacesAndThoseBeyondTheScreenFallOffTheWorld)
{
    make_desktop(150);
    const std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), 150u);
    const int s = platform::win32::icons::icon_size();
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    std::vector<size_t> beyond;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].bounds.left > width)
            beyond.push_back(k);
    ASSERT_FALSE(beyond.empty()) << "the fixture must reach beyond the right edge of the screen";

    start(kSettings);
    ASSERT_TRUE(log_shows("<- TokamakInit() done.", 20000)) << log();
    const Shot shot = settled_screenshot("world-e2e-settled", 30000);
    ASSERT_GT(shot.width, 0);

    // The first column: each icon shows its own picture, the right way up and not mirrored.
    for (size_t k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(entries[k].text);
        const int x = entries[k].position.x + s / 2, y = entries[k].position.y + s / 2;
        EXPECT_TRUE(near(shot.at(x - s / 4, y - s / 4), world_fixture::kTopLeft, 40));
        EXPECT_TRUE(near(shot.at(x + s / 4, y - s / 4), world_fixture::kTopRight, 40));
        EXPECT_TRUE(near(shot.at(x, y + s / 4), world_fixture::bottom_of(k), 40));
    }
    // The background colour lies between the columns' pictures, and under the screen's centre.
    EXPECT_TRUE(near(shot.at(width / 2, shot.height / 2), world_fixture::kBackground, 20));

    // Every icon that started beyond the screen falls off the world, one a frame.
    for (size_t k : beyond)
    {
        const std::string trace =
            "zmvoPhysicsIconWrapper::cleanupFallenIcons - iconID=" + std::to_string(k) + " fell and was disposed.";
        EXPECT_TRUE(log_shows(trace, 30000)) << trace;
    }
    // Nothing else does.
    const std::string text = log();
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
    start(std::string(kSettings) + "Display Physics=1\n");
    ASSERT_TRUE(log_shows("<- TokamakInit() done.", 20000)) << log();
    const Shot shot = settled_screenshot("world-e2e-physics", 40000);
    ASSERT_GT(shot.width, 0);

    // The pictures are still there, solid.
    const int x0 = entries[0].position.x + s / 2, y0 = entries[0].position.y + s / 2;
    EXPECT_TRUE(near(shot.at(x0 - s / 4, y0 - s / 4), world_fixture::kTopLeft, 40));
    // Around each icon, just outside its picture, the light grey lines of its box.
    for (size_t k = 0; k < entries.size(); ++k)
    {
        SCOPED_TRACE(entries[k].text);
        const int x = entries[k].position.x + s / 2, y = entries[k].position.y + s / 2;
        int grey = 0;
        for (int yy = std::max(0, y - s); yy < y - s / 4; ++yy)
            for (int xx = std::max(0, x - s); xx < x + s; ++xx)
            {
                const Rgb8 c = shot.at(xx, yy);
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
            black += near(shot.at(x, y), Rgb8{0, 0, 0}, 8) ? 1 : 0;
    EXPECT_GT(black, total / 2);
}

} // namespace
