// X connections: one per window-owning thread, one shared connection for queries, and the non-fatal error
// handling every connection of the process gets.
#include "win32/kernel/module_path.h"
#include "win32/user/backend.h"
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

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
    });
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
            ensure_x_threads();
            q.display = XOpenDisplay(nullptr);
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
    ensure_x_threads();
    thread.display = XOpenDisplay(nullptr);
    return thread.display != nullptr;
}

void close_thread_connection(ThreadState& thread)
{
    if (!thread.display)
        return;
    XCloseDisplay(static_cast<Display*>(thread.display));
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
