// The whole program under an X server: full screen and preview windows, ending on input, single instance, log.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char kWindowTitle[] = "Zib'n Mavo window";

// The program copied into a folder of its own, so that its settings file and log sit beside it.
class Installation
{
  public:
    explicit Installation(const std::string& settings)
    {
        char pattern[] = "/tmp/zmvo-e2e-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::copy_file(ZMVO_PROGRAM, folder_ / "zibnmavo");
        // The log is on unless a case says otherwise: its pump line tells when the engine listens to input.
        std::ofstream(folder_ / "zibnmavo.ini")
            << "[zibnmavo]\n" << (settings.find("debug=") == std::string::npos ? "debug=1\n" : "") << settings;
    }
    ~Installation()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const
    {
        return folder_;
    }
    std::string log() const
    {
        std::ifstream in(folder_ / "zibnmavo.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    fs::path folder_;
};

class Process
{
  public:
    Process(const Installation& installation, const std::vector<std::string>& arguments,
            const std::string& caps = "")
    {
        pid_ = fork();
        if (pid_ == 0)
        {
            if (!caps.empty())
                setenv("PLATFORM_D3D9_CAPS", caps.c_str(), 1);
            if (chdir(installation.folder().c_str()) != 0)
                _exit(127);
            std::vector<std::string> all{(installation.folder() / "zibnmavo").string()};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (pid_ > 0 && !exited_)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // True when the process ended within timeout_ms; its status is then in status().
    bool ends_within(int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do
        {
            if (exited_ || waitpid(pid_, &status_, WNOHANG) == pid_)
            {
                exited_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    int exit_code() const
    {
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

class ScreenSaverTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "these tests need an X server";
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &pointer_x_, &pointer_y_, &x, &y, &mask);
        // A known pointer place before the program starts.
        XTestFakeMotionEvent(display_, -1, 300, 200, CurrentTime);
        XSync(display_, False);
    }
    void TearDown() override
    {
        // Without a window manager the keyboard follows the pointer: later tests on this display expect it back.
        XTestFakeMotionEvent(display_, -1, pointer_x_, pointer_y_, CurrentTime);
        XCloseDisplay(display_);
    }
    int pointer_x_ = 0;
    int pointer_y_ = 0;

    // The program's window below under (the root for full screen), or 0 when none appears within timeout_ms.
    Window wait_for_window(Window under, int timeout_ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do
        {
            Window found = find_titled(under ? under : DefaultRootWindow(display_));
            if (found)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return 0;
    }
    Window find_titled(Window parent)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display_, children[i], &name) && name)
            {
                if (std::string(name) == kWindowTitle && XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    // Waits until the engine runs its pump, then gives it a moment to take in the first pointer position: the
    // window procedure asks for the pointer's place when it handles the first move, not when X reported it.
    void settle(const Installation& installation)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (installation.log().find("Starting message pump") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    Display* display_ = nullptr;
};

TEST_F(ScreenSaverTest, EachKindOfInputEndsTheFullScreenSaverWithinASecond)
{
    struct Case
    {
        const char* what;
        std::function<void(Display*)> act;
    };
    const std::vector<Case> cases = {
        {"key press",
         [](Display* d) {
             XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_space), True, CurrentTime);
             XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_space), False, CurrentTime);
         }},
        {"left button release",
         [](Display* d) {
             XTestFakeButtonEvent(d, 1, True, CurrentTime);
             XTestFakeButtonEvent(d, 1, False, CurrentTime);
         }},
        {"right button release",
         [](Display* d) {
             XTestFakeButtonEvent(d, 3, True, CurrentTime);
             XTestFakeButtonEvent(d, 3, False, CurrentTime);
         }},
        {"middle button release",
         [](Display* d) {
             XTestFakeButtonEvent(d, 2, True, CurrentTime);
             XTestFakeButtonEvent(d, 2, False, CurrentTime);
         }},
        {"move to a new place", [](Display* d) { XTestFakeMotionEvent(d, -1, 310, 205, CurrentTime); }},
    };
    for (const Case& c : cases)
    {
        XTestFakeMotionEvent(display_, -1, 300, 200, CurrentTime);
        XSync(display_, False);
        Installation installation("Sleep=12\n");
        Process program(installation, {"/s"});
        ASSERT_NE(wait_for_window(0), 0u) << c.what;
        settle(installation);
        EXPECT_FALSE(program.ends_within(0)) << c.what << ": ended before any input";
        c.act(display_);
        XSync(display_, False);
        EXPECT_TRUE(program.ends_within(1000)) << c.what;
        EXPECT_EQ(program.exit_code(), 0) << c.what;
    }
}

TEST_F(ScreenSaverTest, AMoveToTheFirstPositionDoesNotEndIt)
{
    Installation installation("");
    Process program(installation, {"/s"});
    ASSERT_NE(wait_for_window(0), 0u);
    settle(installation);
    // Away and back within one X request batch would still be two moves; only the first place itself is harmless.
    XTestFakeMotionEvent(display_, -1, 300, 200, CurrentTime);
    XSync(display_, False);
    EXPECT_FALSE(program.ends_within(1200));
    XTestFakeMotionEvent(display_, -1, 301, 200, CurrentTime);
    XSync(display_, False);
    EXPECT_TRUE(program.ends_within(1000));
}

TEST_F(ScreenSaverTest, ASecondInstanceExitsAtOnce)
{
    Installation installation("");
    Process first(installation, {"/s"});
    ASSERT_NE(wait_for_window(0), 0u);
    Process second(installation, {"/s"});
    EXPECT_TRUE(second.ends_within(1000));
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_FALSE(first.ends_within(0));
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Escape), False, CurrentTime);
    XSync(display_, False);
    EXPECT_TRUE(first.ends_within(1000));
}

TEST_F(ScreenSaverTest, PreviewLivesInsideItsParentAndEndsWithIt)
{
    const Window parent =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 40, 30, 320, 240, 0, 0, 0x202020);
    XMapWindow(display_, parent);
    XSync(display_, False);
    Installation installation("");
    Process program(installation, {"/p", std::to_string(parent)});
    const Window child = wait_for_window(parent);
    ASSERT_NE(child, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display_, child, &attributes));
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    // A preview ignores input: it only ends with its host's window.
    XTestFakeMotionEvent(display_, -1, 100, 100, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    EXPECT_FALSE(program.ends_within(800));
    XDestroyWindow(display_, parent);
    XSync(display_, False);
    EXPECT_TRUE(program.ends_within(2000));
    EXPECT_EQ(program.exit_code(), 0);
}

// Each expected line, in this order, somewhere in the log.
::testing::AssertionResult has_lines_in_order(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = log.find("\t" + line + "\n", at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << line << "\nlog:\n" << log;
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

void press_key(Display* display, KeySym sym)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
    XSync(display, False);
}

TEST_F(ScreenSaverTest, DebugLogHasTheEngineLinesInOrder)
{
    Installation installation("debug=1\n");
    {
        Process program(installation, {"/s"});
        ASSERT_NE(wait_for_window(0), 0u);
        settle(installation);
        press_key(display_, XK_a);
        ASSERT_TRUE(program.ends_within(1000));
    }
    const std::string log = installation.log();
    EXPECT_EQ(log.find("DoInit() -> Calling Direct3DCreate9()..."), log.find('\t') + 1) << "the first line";
    EXPECT_TRUE(has_lines_in_order(log, {
        "DoInit() -> Calling Direct3DCreate9()...",
        "DoInit() <- Direct3DCreate9() done.",
        "DoInit() -> Calling CreateDevice()...",
        "DoInit() <- CreateDevice() done.",
        "swSettings->GetParentWindowHandle() = 0, bDemoOn = 0",
        "DoInit() <- Initialization done.",
        "zmvoEngine::mainProc() -> Starting message pump, waiting for signal to quit.",
        "zmvoEngine::mainProc() <- Finishing message pump : WM_QUIT received.",
        "DoShutdown() -> Shutting down...",
        "DoShutdown() <- done.",
    }));
}

TEST_F(ScreenSaverTest, ANegativeOrHugeSleepDoesNotStallTheEngine)
{
    // The frame bounds the sleep to 0..1000 ms, so input is seen within about a second either way.
    const std::pair<const char*, int> cases[] = {{"Sleep=-1\n", 1000}, {"Sleep=86400000\n", 2500}};
    for (const auto& [settings, timeout_ms] : cases)
    {
        Installation installation(settings);
        Process program(installation, {"/s"});
        ASSERT_NE(wait_for_window(0), 0u) << settings;
        settle(installation);
        press_key(display_, XK_a);
        EXPECT_TRUE(program.ends_within(timeout_ms)) << settings;
    }
}

// Pixels of the rectangle whose red and green both exceed floor: white text, blended over the floor included.
int white_pixels(Display* display, Window window, int x, int y, int width, int height, int floor = 96)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            // Light in red and green as well: the floor's blues and the black clear never are.
            (void)b;
            if (std::min(r, g) > floor)
                ++count;
        }
    XDestroyImage(image);
    return count;
}

int pixels_of_colour(Display* display, Window window, unsigned long rgb, int width, int height)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            count += (XGetPixel(image, column, row) & 0xFFFFFF) == rgb ? 1 : 0;
    XDestroyImage(image);
    return count;
}

TEST_F(ScreenSaverTest, FrameTimeTextIsWhiteAtTheTopLeftOnlyWhenAskedFor)
{
    for (const bool fps : {true, false})
    {
        Installation installation(fps ? "FPS=1\n" : "FPS=0\n");
        Process program(installation, {"/s"});
        ASSERT_NE(wait_for_window(0), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Right of the first desktop icon, where the text runs over the bare (coloured) floor.
        const int text = white_pixels(display_, DefaultRootWindow(display_), 55, 8, 80, 20, 80);
        if (fps)
        {
            EXPECT_GT(text, 5) << "no frame-time text at the top left";
        }
        else
        {
            EXPECT_EQ(text, 0);
        }
        press_key(display_, XK_a);
        EXPECT_TRUE(program.ends_within(1000));
    }
}

TEST_F(ScreenSaverTest, PreviewDrawsInsideItsParent)
{
    const Window parent =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 80, 800, 600, 0, 0, 0x808080);
    XMapWindow(display_, parent);
    XSync(display_, False);
    Installation installation("FPS=1\n");
    Process program(installation, {"/p", std::to_string(parent)});
    ASSERT_NE(wait_for_window(parent), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The frame, scaled to the parent, covers the whole grey parent and carries the text at its top left,
    // dimmer for the scaling.
    EXPECT_EQ(pixels_of_colour(display_, parent, 0x808080, 800, 600), 0);
    EXPECT_GT(white_pixels(display_, parent, 43, 6, 60, 16, 60), 3);
    XDestroyWindow(display_, parent);
    XSync(display_, False);
    EXPECT_TRUE(program.ends_within(2000));
}

TEST_F(ScreenSaverTest, FullScreenWindowCoversTheScreen)
{
    Installation installation("");
    Process program(installation, {"/s"});
    const Window window = wait_for_window(0);
    ASSERT_NE(window, 0u);
    const int screen_w = DisplayWidth(display_, DefaultScreen(display_));
    const int screen_h = DisplayHeight(display_, DefaultScreen(display_));
    XWindowAttributes attributes{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do
    {
        ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
        if (attributes.width == screen_w && attributes.height == screen_h)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, screen_w);
    EXPECT_EQ(attributes.height, screen_h);
    press_key(display_, XK_a);
    EXPECT_TRUE(program.ends_within(1000));
}

TEST_F(ScreenSaverTest, CapsDecideTheVertexProcessingOrEndTheStart)
{
    struct Case
    {
        const char* caps;
        bool starts;
        const char* error_line; // expected in the log, or null
    };
    const Case cases[] = {
        {"vp=0,vs=0,ps=0", true, nullptr},                 // software processing, no shader test
        {"ps=0xFFFF0100", false, nullptr},                 // pixel shader 1.0
        {"ps=0xFFFF0101,vs=0xFFFE0101", false, "ERROR - DoInit - D3DCaps.VertexShaderVersion < D3DVS_VERSION(2,0)!"},
    };
    for (const Case& c : cases)
    {
        Installation installation("debug=1\n");
        Process program(installation, {"/s"}, c.caps);
        if (c.starts)
        {
            ASSERT_NE(wait_for_window(0), 0u) << c.caps;
            settle(installation);
            EXPECT_FALSE(program.ends_within(0)) << c.caps;
            press_key(display_, XK_a);
        }
        // A failed start ends the engine thread, and with it the program, without any input.
        ASSERT_TRUE(program.ends_within(c.starts ? 1000 : 5000)) << c.caps;
        const std::string log = installation.log();
        EXPECT_EQ(log.find("DoInit() <- Initialization done.") != std::string::npos, c.starts) << c.caps << log;
        EXPECT_EQ(log.find("DoInit() <- CreateDevice() done.") != std::string::npos, c.starts) << c.caps;
        if (c.error_line)
        {
            EXPECT_NE(log.find(c.error_line), std::string::npos) << c.caps << log;
        }
        EXPECT_TRUE(has_lines_in_order(log, {"DoShutdown() -> Shutting down...", "DoShutdown() <- done."}))
            << c.caps;
    }
}

} // namespace
