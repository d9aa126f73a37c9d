// X connections: one per window-owning thread, one shared connection for queries, and the non-fatal error
// handling every connection of the process gets.
#include "win32/kernel/command_line.h"
#include "win32/kernel/module_path.h"
#include "win32/user/backend.h"
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace platform::win32
{
namespace
{

struct ErrorTrap
{
    int depth = 0;
    int first_error = 0;
};

thread_local ErrorTrap trap;

int on_x_error(Display* display, XErrorEvent* error)
{
    if (trap.depth > 0)
    {
        if (!trap.first_error)
            trap.first_error = error->error_code;
        return 0;
    }
    // A window destroyed behind the layer's back (a host closing its preview) shows up here: log, go on.
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error ignored: %s (request %d.%d, resource 0x%lx)\n", program_name().c_str(), text,
                 error->request_code, error->minor_code, error->resourceid);
    return 0;
}

// ---- The server going away (killed, crashed, the session ended)
//
// Every connection of the process dies with it, and any later Xlib call on one (a thread's exit closing its
// connection, a device released at exit) would crash; so would the GL driver, which reads replies of its own that
// never come. The process says so in one line and ends at once, without running what would touch a connection.

// The connections the layer opened, as socket number + 1 (0: a free slot): when the server goes, all of them hang up.
constexpr int kWatchedConnections = 32;
std::atomic<int> watched[kWatchedConnections]{}; // constant-initialised: static constructors may open a connection

// The line, made while the server is still there: the handlers below may run where nothing can be formatted.
char lost_line[512];
std::atomic<int> lost_line_length{0};
std::atomic<bool> loss_said{false};

void watch_connection(Display* display)
{
    if (lost_line_length.load() == 0)
    {
        const int length = std::snprintf(lost_line, sizeof lost_line, "%s: lost the X server \"%s\"\n",
                                         program_name().c_str(), DisplayString(display));
        int expected = 0;
        lost_line_length.compare_exchange_strong(expected, std::clamp(length, 0, int(sizeof lost_line) - 1));
    }
    const int value = ConnectionNumber(display) + 1;
    for (std::atomic<int>& slot : watched)
    {
        int expected = 0;
        if (slot.compare_exchange_strong(expected, value))
            return;
    }
}

void forget_connection(Display* display)
{
    const int value = ConnectionNumber(display) + 1;
    for (std::atomic<int>& slot : watched)
    {
        int expected = value;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// True when a connection of the layer has been hung up by the server. Async-signal-safe.
bool server_gone()
{
    for (const std::atomic<int>& slot : watched)
    {
        const int value = slot.load();
        if (value == 0)
            continue;
        pollfd socket{value - 1, POLLIN | POLLRDHUP, 0};
        if (poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLRDHUP | POLLERR)))
            return true;
    }
    return false;
}

// Writes the line once and ends the process; a thread that comes second waits for the first to end it.
[[noreturn]] void end_for_lost_server()
{
    if (loss_said.exchange(true))
        for (;;)
            pause();
    if (const int length = lost_line_length.load())
    {
        ssize_t written = write(STDERR_FILENO, lost_line, size_t(length));
        (void)written;
    }
    _exit(1);
}

int on_x_io_error(Display*)
{
    end_for_lost_server();
}

struct sigaction previous_segv, previous_bus;

// A fault while the server is gone is the GL driver meeting the dead connection: the same end as Xlib's. Any other
// fault goes to what handled it before (the default, a sanitizer), when the faulting instruction runs again.
void on_fault(int signal_number, siginfo_t* info, void*)
{
    if (server_gone())
        end_for_lost_server();
    sigaction(signal_number, signal_number == SIGSEGV ? &previous_segv : &previous_bus, nullptr);
    if (info == nullptr || info->si_code <= 0)
        raise(signal_number); // sent, not a fault: it would not come again
}

void install_fault_handlers()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGSEGV, &action, &previous_segv);
    sigaction(SIGBUS, &action, &previous_bus);
}

std::atomic<bool> display_unavailable{false};

// Runs before main through the layer's first use of this file's symbols, and at latest before the first
// connection this module opens.
__attribute__((constructor)) void init_x_threads_early()
{
    ensure_x_threads();
}

} // namespace

void ensure_x_threads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
        install_fault_handlers();
    });
}

void report_display_unavailable()
{
    if (display_unavailable.exchange(true))
        return;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr)
        std::fprintf(stderr, "%s: no X display: DISPLAY is not set\n", program_name().c_str());
    else if (name[0] == '\0')
        std::fprintf(stderr, "%s: no X display: DISPLAY is empty\n", program_name().c_str());
    else
        std::fprintf(stderr, "%s: cannot open the X display \"%s\"\n", program_name().c_str(), name);
    std::fflush(stderr);
}

bool display_was_unavailable()
{
    return display_unavailable.load();
}

void* open_x_connection(bool needed)
{
    ensure_x_threads();
    Display* display = XOpenDisplay(nullptr);
    if (display)
        watch_connection(display);
    else if (needed)
        report_display_unavailable();
    return display;
}

void close_x_connection(void* display)
{
    if (!display)
        return;
    forget_connection(static_cast<Display*>(display));
    XCloseDisplay(static_cast<Display*>(display));
}

void begin_x_error_trap(void* display)
{
    if (display)
        XSync(static_cast<Display*>(display), False);
    if (trap.depth++ == 0)
        trap.first_error = 0;
}

int end_x_error_trap(void* display)
{
    if (display)
        XSync(static_cast<Display*>(display), False);
    const int error = trap.first_error;
    if (--trap.depth == 0)
        trap.first_error = 0;
    return error;
}

} // namespace platform::win32

namespace platform::win32::user::x11
{
namespace
{

struct QueryConnection
{
    std::mutex mutex;
    Display* display = nullptr;
    bool tried = false;
};

// Opened on first need and never closed: exit-time code may still ask for the screen.
QueryConnection& query()
{
    static QueryConnection* q = new QueryConnection;
    return *q;
}

// Holds the query connection's lock; display() is null without an X server.
class QueryLock
{
  public:
    QueryLock() : lock_(query().mutex)
    {
        QueryConnection& q = query();
        if (!q.tried)
        {
            q.tried = true;
            q.display = static_cast<Display*>(open_x_connection(false));
        }
    }
    Display* display() const
    {
        return query().display;
    }

  private:
    std::lock_guard<std::mutex> lock_;
};

// Root-relative geometry of window; false when X does not know it.
bool root_geometry(Display* display, Window window, RECT* rect, bool with_frame)
{
    begin_x_error_trap(display);
    XWindowAttributes attributes{};
    Status ok = XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    if (ok)
        ok = XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
    long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom of a window manager's frame
    if (ok && with_frame)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom frame = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
        if (frame &&
            XGetWindowProperty(display, window, frame, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count == 4)
            for (int i = 0; i < 4; ++i)
                extents[i] = reinterpret_cast<long*>(data)[i];
        if (data)
            XFree(data);
    }
    if (end_x_error_trap(display) || !ok)
        return false;
    rect->left = x - extents[0];
    rect->top = y - extents[2];
    rect->right = x + attributes.width + extents[1];
    rect->bottom = y + attributes.height + extents[3];
    return true;
}

} // namespace

bool open_thread_connection(ThreadState& thread)
{
    if (thread.display)
        return true;
    thread.display = open_x_connection(true);
    return thread.display != nullptr;
}

void close_thread_connection(ThreadState& thread)
{
    if (!thread.display)
        return;
    close_x_connection(thread.display);
    thread.display = nullptr;
}

void wait_for_events(ThreadState& thread, int timeout_ms)
{
    Display* display = static_cast<Display*>(thread.display);
    if (XPending(display))
        return;
    fd_set fds;
    FD_ZERO(&fds);
    const int fd = ConnectionNumber(display);
    FD_SET(fd, &fds);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
}

bool events_pending(ThreadState& thread)
{
    Display* display = static_cast<Display*>(thread.display);
    return display && XPending(display) > 0;
}

int connection_fd(ThreadState& thread)
{
    Display* display = static_cast<Display*>(thread.display);
    return display ? ConnectionNumber(display) : -1;
}

bool window_exists(unsigned long window)
{
    QueryLock lock;
    if (!lock.display())
        return false;
    begin_x_error_trap(lock.display());
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(lock.display(), window, &attributes);
    return end_x_error_trap(lock.display()) == 0 && ok;
}

bool window_rect_on_screen(unsigned long window, RECT* rect)
{
    QueryLock lock;
    if (!lock.display())
        return false;
    // Only a top-level window has a frame; a child's parent is not the root.
    bool top_level = false;
    begin_x_error_trap(lock.display());
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(lock.display(), window, &root, &parent, &children, &count))
    {
        top_level = parent == root;
        if (children)
            XFree(children);
    }
    if (end_x_error_trap(lock.display()))
        return false;
    return root_geometry(lock.display(), window, rect, top_level);
}

bool window_client_on_screen(unsigned long window, RECT* rect)
{
    QueryLock lock;
    return lock.display() && root_geometry(lock.display(), window, rect, false);
}

bool pointer_position(POINT* point)
{
    QueryLock lock;
    if (!lock.display())
        return false;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(lock.display(), DefaultRootWindow(lock.display()), &root, &child, &root_x, &root_y, &x, &y,
                       &mask))
        return false;
    point->x = root_x;
    point->y = root_y;
    return true;
}

bool screen_size(int* width, int* height)
{
    QueryLock lock;
    if (!lock.display())
        return false;
    // Under a screen-saver host the screen is the host's window: the full-screen run is made inside it, at its size.
    if (const unsigned long host = screen_saver_host_window())
    {
        begin_x_error_trap(lock.display());
        XWindowAttributes attributes{};
        const Status ok = XGetWindowAttributes(lock.display(), host, &attributes);
        if (end_x_error_trap(lock.display()) == 0 && ok && attributes.width > 0 && attributes.height > 0)
        {
            *width = attributes.width;
            *height = attributes.height;
            return true;
        }
    }
    *width = DisplayWidth(lock.display(), DefaultScreen(lock.display()));
    *height = DisplayHeight(lock.display(), DefaultScreen(lock.display()));
    return true;
}

int bits_per_pixel()
{
    QueryLock lock;
    if (!lock.display())
        return 32;
    const int depth = DefaultDepth(lock.display(), DefaultScreen(lock.display()));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(lock.display(), &count);
    int bits = 32;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    if (formats)
        XFree(formats);
    return bits;
}

int dots_per_inch()
{
    QueryLock lock;
    if (!lock.display())
        return 96;
    const char* resources = XResourceManagerString(lock.display());
    int dpi = 96;
    if (resources)
    {
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        {
            const double parsed = std::atof(value.addr);
            if (parsed >= 1.0 && parsed < 10000.0)
                dpi = static_cast<int>(parsed + 0.5);
        }
        if (database)
            XrmDestroyDatabase(database);
    }
    return dpi;
}

} // namespace platform::win32::user::x11
