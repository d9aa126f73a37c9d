// GTK's start on the main thread, on X11 only: the dialogs own X windows that the layer's Xlib windows are placed
// beside and made transient for, which another GDK backend would not have.
#include "win32/kernel/ui_executor.h"
#include "win32/user/backend.h"

#include <gtk/gtk.h>

namespace platform::win32::user::gtk
{

bool open_session()
{
    static int state = 0; // 0 not tried, 1 open, -1 failed
    if (state == 0)
    {
        gdk_set_allowed_backends("x11");
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        // Work queued for the main thread wakes GTK's loop when the main thread sleeps in it.
        if (state == 1)
            set_ui_thread_waker([] { g_main_context_wakeup(nullptr); });
    }
    return state == 1;
}

} // namespace platform::win32::user::gtk
