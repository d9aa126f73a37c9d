// The shared query connection; Xlib's own locking (XInitThreads) makes it usable from every thread.
#include "win32/kernel/x11/query_connection.h"

#include <X11/Xlib.h>

namespace platform::win32::x11
{

void init_xlib_threads()
{
    static const bool initialised = XInitThreads() != 0;
    (void)initialised;
}

_XDisplay* query_display()
{
    static Display* display = [] {
        init_xlib_threads();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

} // namespace platform::win32::x11
