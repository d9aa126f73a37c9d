// The program under the Linux screen-saver hosts: their command lines, XScreenSaver's window, SIGTERM, a host window
// that goes at any moment, and the real XScreenSaver daemon when the machine has it.
#include "support/program_harness.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{

using zmvo_test::EnvironmentChange;
using zmvo_test::kEndBoundMs;
using zmvo_test::kStartBoundMs;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;
using zmvo_test::Screenshot;

constexpr int kDropFrames = 75;

// A mapped window of the given place, size and background, as a host makes for a screen saver.
Window host_window(Display* display, int x, int y, unsigned width, unsigned height, unsigned long background)
{
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, background);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

std::string hex(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// The mapped children of the root, as `xwininfo -root -children` lists them.
std::vector<Window> mapped_top_level_windows(Display* display)
{
    std::vector<Window> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state != IsUnmapped)
                out.push_back(children[i]);
        }
    if (children)
        XFree(children);
    return out;
}

// The road a run took, as its log says it: the parent window it was given and the demo mode.
std::string road_line(unsigned long parent, bool demo)
{
    return "swSettings->GetParentWindowHandle() = " + std::to_string(parent) + ", bDemoOn = " + (demo ? "1" : "0");
}

// Both spellings of the hosts' options, the ids in decimal and hex, the options a screen saver ignores: each line
// reaches its road, full screen or inside the host's window.
TEST(HostTest, TheHostsCommandLinesReachTheirRoads)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<std::string>(unsigned long host)> arguments;
        bool preview;
    };
    const std::vector<Case> cases = {
        {"-root", [](unsigned long) { return std::vector<std::string>{"-root"}; }, false},
        {"--root", [](unsigned long) { return std::vector<std::string>{"--root"}; }, false},
        {"ignored options, then --root",
         [](unsigned long) {
             return std::vector<std::string>{"-fps", "--install", "-visual", "0x21", "--delay", "20000", "--root"};
         },
         false},
        {"-window-id in decimal",
         [](unsigned long host) {
             return std::vector<std::string>{"-window-id", std::to_string(host)};
         },
         true},
        {"--window-id in hex",
         [](unsigned long host) {
             return std::vector<std::string>{"--window-id", hex(host)};
         },
         true},
        {"ignored options, then -window-id in hex",
         [](unsigned long host) {
             return std::vector<std::string>{"--fps", "-delay", "5", "-install", "-window-id", hex(host)};
         },
         true},
    };
    for (const Case& c : cases)
    {
        ProgramHarness harness("debug=1\n");
        harness.move_pointer(300, 200);
        Display* display = harness.display();
        ASSERT_NE(display, nullptr) << "these tests need an X server";
        const Window host = host_window(display, 40, 30, 320, 240, 0x202020);
        ProgramProcess program = harness.start(c.arguments(host));
        if (c.preview)
        {
            EXPECT_NE(harness.wait_for_window(host), 0u) << c.what;
            EXPECT_TRUE(harness.wait_for_log(road_line(host, true))) << c.what << "\n" << harness.log();
            XDestroyWindow(display, host);
            XSync(display, False);
        }
        else
        {
            EXPECT_NE(harness.wait_for_window(), 0u) << c.what;
            EXPECT_TRUE(harness.wait_for_log(road_line(0, false))) << c.what << "\n" << harness.log();
            EXPECT_TRUE(harness.wait_for_log("Starting message pump")) << c.what;
            harness.press_key(XK_space);
            XDestroyWindow(display, host);
            XSync(display, False);
        }
        EXPECT_TRUE(program.ends_within(kEndBoundMs)) << c.what;
        EXPECT_EQ(program.exit_code(), 0) << c.what;
    }
}

// Under XScreenSaver (-root with XSCREENSAVER_WINDOW): the full-screen road, drawn inside the host's window at its
// size, and no window of our own among the top-level windows, where it would cover the host's unlock dialog.
TEST(HostTest, UnderTheHostTheFullScreenRunDrawsInsideItsWindow)
{
    ProgramHarness harness("debug=1\nFPS=1\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr) << "these tests need an X server";
    const Window host = host_window(display, 100, 80, 800, 600, 0x808080);
    const std::vector<Window> before = mapped_top_level_windows(display);
    ProgramProcess program = harness.start({"--root"}, {{"XSCREENSAVER_WINDOW", hex(host)}});
    const Window inside = harness.wait_for_window(host);
    ASSERT_NE(inside, 0u) << harness.log();
    EXPECT_TRUE(harness.wait_for_log(road_line(0, false))) << harness.log();
    ASSERT_TRUE(harness.runs_for_frames(program, kDropFrames));

    EXPECT_EQ(mapped_top_level_windows(display), before) << "a top-level window of the program's own is mapped";
    EXPECT_EQ(harness.find_window(), 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, inside, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    const Screenshot shot = harness.screenshot(host);
    ASSERT_EQ(shot.width, 800);
    shot.save("e2e-host-window");
    // The scene covers the whole grey host window: its floor, never the host's background, and not a black void.
    EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), 0x808080u), 0);
    const auto lit = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != 0; });
    EXPECT_GT(lit, shot.width * shot.height / 2);

    // The way the host stops a hack: the run shuts down as it does on input, and leaves nothing behind.
    program.send(SIGTERM);
    EXPECT_TRUE(program.ends_within(kEndBoundMs));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_NE(harness.log().find("DoShutdown() <- done."), std::string::npos) << harness.log();
    EXPECT_EQ(harness.find_window(host), 0u);
    EXPECT_EQ(mapped_top_level_windows(display), before);
    XDestroyWindow(display, host);
    XSync(display, False);
}

TEST(HostTest, SigtermEndsEveryRoadCleanly)
{
    struct Case
    {
        const char* what;
        bool in_host;  // -root under XSCREENSAVER_WINDOW
        bool preview;  // /p in the host's window
        bool at_start; // the signal comes while the engine builds its scene, before its pump
    };
    const Case cases[] = {
        {"full screen", false, false, false},
        {"full screen, at start-up", false, false, true},
        {"preview", false, true, false},
        {"under the host", true, false, false},
        {"under the host, at start-up", true, false, true},
    };
    for (const Case& c : cases)
    {
        ProgramHarness harness("debug=1\n");
        harness.move_pointer(300, 200);
        Display* display = harness.display();
        ASSERT_NE(display, nullptr);
        const Window host = host_window(display, 40, 30, 320, 240, 0x202020);
        std::vector<EnvironmentChange> environment;
        std::vector<std::string> arguments{"/s"};
        if (c.in_host)
        {
            environment.push_back({"XSCREENSAVER_WINDOW", std::to_string(host)});
            arguments = {"-root"};
        }
        if (c.preview)
            arguments = {"/p", std::to_string(host)};
        ProgramProcess program = harness.start(arguments, environment);
        ASSERT_TRUE(
            harness.wait_for_log(c.at_start ? "DoInit() -> Calling Direct3DCreate9()..." : "Starting message pump"))
            << c.what;
        program.send(SIGTERM);
        EXPECT_TRUE(program.ends_within(kEndBoundMs)) << c.what;
        EXPECT_EQ(program.exit_code(), 0) << c.what << (program.killed_by_signal() ? ": ended by a signal" : "");
        if (!c.at_start)
        {
            EXPECT_NE(harness.log().find("DoShutdown() <- done."), std::string::npos) << c.what;
        }
        XDestroyWindow(display, host);
        XSync(display, False);
    }
}

// The host destroys its window whenever it likes: at start-up, while frames are drawn, while the device presents.
// The run ends with the window, as a preview ends, and never crashes.
TEST(HostTest, AHostWindowDestroyedAtAnyMomentEndsTheRunWithoutACrash)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_ms(0, 1600);
    constexpr int kRuns = 36;
    ProgramHarness harness("Sleep=0\n");
    harness.move_pointer(300, 200);
    Display* display = harness.display();
    ASSERT_NE(display, nullptr);
    for (int run = 0; run < kRuns; ++run)
    {
        // Half of the runs as a preview, half as XScreenSaver's full-screen hack.
        const bool preview = run % 2 == 0;
        const int delay = delay_ms(random);
        const Window host = host_window(display, 40, 30, 320, 240, 0x202020);
        ProgramProcess program = preview ? harness.start({"-window-id", hex(host)})
                                         : harness.start({"-root"}, {{"XSCREENSAVER_WINDOW", std::to_string(host)}});
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        XDestroyWindow(display, host);
        XSync(display, False);
        const std::string what = "seed " + std::to_string(seed) + ", run " + std::to_string(run) + ", " +
                                 (preview ? "preview" : "host") + ", destroyed after " + std::to_string(delay) + " ms";
        ASSERT_TRUE(program.ends_within(kEndBoundMs)) << what;
        EXPECT_FALSE(program.killed_by_signal()) << what << ": signal " << program.signal_number();
        EXPECT_EQ(program.exit_code(), 0) << what;
    }
}

// The window titled as the program's render window anywhere below `under`, viewable; 0 when there is none.
Window find_in_tree(Display* display, Window under)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name)
        {
            if (std::string(name) == zmvo_test::kWindowTitle &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = find_in_tree(display, children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

bool executable(const char* path)
{
    return access(path, X_OK) == 0;
}

// Runs an XScreenSaver program as the daemon's user: nobody when the test runs as root (the daemon is a user's
// program), the test's own user otherwise. Returns the child, or -1.
pid_t start_as_saver_user(const std::vector<std::string>& command, const std::string& home, const std::string& output)
{
    std::vector<std::string> argv;
    if (getuid() == 0)
        argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string home_variable = "HOME=" + home;
    const pid_t pid = fork();
    if (pid == 0)
    {
        putenv(const_cast<char*>(home_variable.c_str()));
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0)
        {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a short XScreenSaver command, or -1 when it did not end within the bound.
int run_as_saver_user(const std::vector<std::string>& command, const std::string& home, const std::string& output)
{
    const pid_t pid = start_as_saver_user(command, home, output);
    if (pid < 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoundMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real daemon: configured as a user would (a GL hack "zibnmavo -root" in ~/.xscreensaver), activated, then
// deactivated. It starts the program with "--root" and its window in XSCREENSAVER_WINDOW, and stops it with SIGTERM.
TEST(HostTest, UnderTheRealXScreenSaverDaemon)
{
    if (!executable("/usr/bin/xscreensaver") || !executable("/usr/bin/xscreensaver-command"))
        GTEST_SKIP() << "XScreenSaver is not installed";
    if (getuid() == 0 && !executable("/usr/bin/setpriv"))
        GTEST_SKIP() << "running as root without setpriv: the daemon cannot run as a user";

    ProgramHarness harness("debug=1\nFPS=1\n");
    ASSERT_TRUE(harness.installed());
    Display* display = harness.display();
    ASSERT_NE(display, nullptr);
    // The daemon's user runs the installed program and writes its log beside it.
    ASSERT_EQ(chmod(harness.folder().c_str(), 0777), 0);
    zmvo_test::TempFolder home;
    ASSERT_EQ(chmod(home.path().c_str(), 0777), 0);
    const std::string configuration = home.write(".xscreensaver", "mode:\t\tone\n"
                                                                  "selected:\t0\n"
                                                                  "timeout:\t1:00:00\n"
                                                                  "lock:\t\tFalse\n"
                                                                  "splash:\t\tFalse\n"
                                                                  "fade:\t\tFalse\n"
                                                                  "unfade:\t\tFalse\n"
                                                                  "programs:\tGL: " +
                                                                      harness.program() + " -root \\n\n");
    ASSERT_EQ(chmod(configuration.c_str(), 0666), 0);
    const std::string output = home.file("xscreensaver.out");

    const pid_t daemon = start_as_saver_user({"/usr/bin/xscreensaver", "-no-splash", "-verbose"}, home.path(), output);
    ASSERT_GT(daemon, 0);
    // The daemon takes commands once it runs; until then -activate fails.
    bool active = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
    while (!active && std::chrono::steady_clock::now() < end)
    {
        active = run_as_saver_user({"/usr/bin/xscreensaver-command", "-activate"}, home.path(), output) == 0;
        if (!active)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(active) << zmvo_test::read_text(output);

    Window inside = 0;
    while (active && !inside && std::chrono::steady_clock::now() < end)
    {
        inside = find_in_tree(display, DefaultRootWindow(display));
        if (!inside)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(inside, 0u) << zmvo_test::read_text(output) << harness.log();
    if (inside)
    {
        EXPECT_TRUE(harness.wait_for_log(road_line(0, false))) << harness.log();
        EXPECT_TRUE(harness.wait_for_frames(kDropFrames));
        // Inside the daemon's window, never a top-level window of its own.
        EXPECT_EQ(harness.find_window(), 0u);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, inside, &root, &parent, &children, &count));
        if (children)
            XFree(children);
        EXPECT_NE(parent, root);
        const Screenshot shot = harness.screenshot();
        shot.save("e2e-xscreensaver");
        const auto lit = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != 0; });
        EXPECT_GT(lit, shot.width * shot.height / 2);
    }

    // Deactivated, the daemon stops the hack with SIGTERM: the run shuts down as on input.
    EXPECT_EQ(run_as_saver_user({"/usr/bin/xscreensaver-command", "-deactivate"}, home.path(), output), 0);
    if (inside)
    {
        EXPECT_TRUE(harness.wait_for_log("DoShutdown() <- done.", kEndBoundMs)) << harness.log();
    }
    run_as_saver_user({"/usr/bin/xscreensaver-command", "-exit"}, home.path(), output);
    int status = 0;
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoundMs);
    while (waitpid(daemon, &status, WNOHANG) != daemon)
    {
        if (std::chrono::steady_clock::now() >= gone)
        {
            kill(daemon, SIGKILL);
            waitpid(daemon, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(find_in_tree(display, DefaultRootWindow(display)), 0u);
}

} // namespace
