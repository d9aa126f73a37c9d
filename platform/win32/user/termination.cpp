// SIGTERM, the way a Linux host ends a screen saver, turned into the closing of the program's windows.
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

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
bool is_outermost(const user::WindowRecord& record)
{
    return !record.parent || !user::find_window(record.parent);
}

void watch()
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
        for (const auto& w : user::windows_where(is_outermost))
            if (told.insert(w->hwnd).second)
                PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(kRepost);
    }
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
}

} // namespace

void close_windows_on_termination_request()
{
    if (wake[0] >= 0 || pipe2(wake, O_CLOEXEC) != 0)
        return;
    std::thread(watch).detach();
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
