// MessageBoxA with a display: a GTK dialog on the main thread, asked for from another thread as the engine asks,
// answered through the keyboard.
#include "win32/kernel/ui_executor.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

// True when a mapped top-level window named title exists.
bool window_named(Display* d, Window w, const char* title)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name)
    {
        bool same = std::strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return true;
    }
    // The search also gets here for a window with another name, with no name, or with the right
    // name but not yet mapped, so its descendants are still looked through.
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i)
        found = window_named(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// Three threads take part: one asks for the box and blocks in it, one looks for the window and
// types, and the test's own thread serves the UI tasks.
TEST(MessageBoxDialog, EngineThreadBoxShowsOnTheMainThreadAndEnterAnswersOk)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs an X display";
    unsetenv("PLATFORM_MESSAGE_BOX");
    const char* caption = "Zib box check";
    std::atomic<int> answer{-1};
    std::atomic<bool> done{false};
    std::thread engine([&] {
        answer = MessageBoxA(NULL, "Pas marche: uncompress returned -3", caption, MB_OK | MB_ICONEXCLAMATION);
        done = true;
        // The flag is set before the poke, so a serving loop woken by it already finds `done` true
        // and leaves.
        platform::win32::poke_ui_thread();
    });
    // Presses Enter once the dialog is up; gives up after a while so that a broken box fails instead of hanging.
    std::atomic<bool> seen{false};
    std::thread user([&] {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done && std::chrono::steady_clock::now() < give_up)
        {
            if (window_named(d, DefaultRootWindow(d), caption))
            {
                seen = true;
                // Being viewable does not yet mean having the keyboard focus, and XTest keys go
                // wherever the focus is. The pause makes a lost key less likely.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                KeyCode enter = XKeysymToKeycode(d, XK_Return);
                XTestFakeKeyEvent(d, enter, True, 0);
                XTestFakeKeyEvent(d, enter, False, 0);
                XFlush(d);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // The search starts again, so an Enter that went astray is sent once more while
                // the box still stands; once it has been answered, `done` ends the loop.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(d);
    });
    auto start = std::chrono::steady_clock::now();
    // The 20 seconds outlast the 15 of the typing thread, so when the box never returns, the join
    // below does not wait long.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        platform::win32::wait_and_serve_ui_tasks(50);
    user.join();
    if (!done)
    {
        engine.detach();
        FAIL() << "the message box never returned";
    }
    engine.join();
    EXPECT_TRUE(seen) << "no dialog window with the caption appeared";
    EXPECT_EQ(answer, IDOK);
    // The variable was removed above to get a real dialog; setting it again keeps message boxes in
    // later tests of this process from waiting for a key.
    setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
}

} // namespace
