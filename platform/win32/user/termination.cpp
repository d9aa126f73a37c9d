// SIGTERM, the way a Linux host ends a screen saver, turned into the closing of the program's windows.
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::win32
{
namespace
{

// How long a run asked to end may take to close its windows and shut down before the signal ends it anyway: a
// start-up still building its scene ends once it reaches its pump.
constexpr auto kGrace = std::chrono::seconds(3);
constexpr auto kRepost = std::chrono::milliseconds(20);

int wake[2] = {-1, -1};

void on_terminate(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the watcher does the rest.
    ssize_t written = write(wake[1], &byte, 1);
    (void)written;
}

// Every window of the layer that no window of the layer contains: top-level windows, and children of a host's.
// A module's own windows have no queue and are left out.
std::vector<HWND> outermost_windows()
{
    const auto all = user::windows_where([](const user::WindowRecord& w) { return w.thread != nullptr; });
    std::set<HWND> known;
    for (const auto& w : all)
        known.insert(w->hwnd);
    std::vector<HWND> out;
    for (const auto& w : all)
        if (!w->parent || !known.count(w->parent))
            out.push_back(w->hwnd);
    return out;
}

void* watch(void*)
{
    char byte = 0;
    while (read(wake[0], &byte, 1) < 0 && errno == EINTR)
    {
    }
    // Each window is told once; windows made after the request (a start-up not yet at its window) are told too.
    std::set<HWND> told;
    const auto end = std::chrono::steady_clock::now() + kGrace;
    while (std::chrono::steady_clock::now() < end)
    {
        for (HWND hwnd : outermost_windows())
            if (told.insert(hwnd).second)
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(kRepost);
    }
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
    return nullptr;
}

} // namespace

void close_windows_on_termination_request()
{
    if (wake[0] >= 0 || pipe2(wake, O_CLOEXEC) != 0)
        return;
    // A small stack of its own: the watcher must not take the room a stack limit leaves for the program's threads.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t watcher;
    const int made = pthread_create(&watcher, &attributes, watch, nullptr);
    pthread_attr_destroy(&attributes);
    if (made != 0)
        return; // SIGTERM keeps its default: the run ends at once
    struct sigaction action
    {
    };
    action.sa_handler = on_terminate;
    sigemptyset(&action.sa_mask);
    // A second request finds the default action again and ends the process at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace platform::win32
