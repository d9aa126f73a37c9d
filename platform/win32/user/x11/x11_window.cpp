// X windows behind the layer's HWNDs: creation with the input they need, mapping, the hidden pointer, full screen.
#include "win32/user/backend.h"
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::win32::user::x11
{
namespace
{

Display* display_of(ThreadState& thread)
{
    return static_cast<Display*>(thread.display);
}

// A 1 x 1 cursor with nothing set: the pointer disappears over the window.
Cursor blank_cursor(Display* display, Window window)
{
    // A bitmap packs one pixel per bit, so a single zero byte is enough for the 1 x 1 image.
    static const char empty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black{};
    // The same bitmap serves as shape and as mask. A clear mask bit leaves its pixel undrawn, so
    // the colour given here never shows.
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    // The cursor no longer needs the pixmap once it is created, so it is freed here and only the
    // cursor is left for the caller to free.
    XFreePixmap(display, pixmap);
    return cursor;
}

// Motif window-manager hints without decorations: the pop-ups are borderless.
void remove_decorations(Display* display, Window window)
{
    struct
    {
        // Xlib takes format 32 property data as an array of C longs, even where a long has 64
        // bits. Fields of a fixed 32-bit type would be misread there.
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } hints{2, 0, 0, 0, 0}; // MWM_HINTS_DECORATIONS, no decorations
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

// Judges by the property a running window manager keeps on the root window. Without one,
// drag_window and cover_primary_monitor do the work themselves.
bool window_manager_running(Display* display)
{
    // With True the atom is looked up but not created. If no client has ever named it, there is no
    // such property to read.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (!check)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with no data, so the data and the count have to be
    // tested as well.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data)
        XFree(data);
    return found;
}

// Looks for the named hint in the list the window manager publishes on the root window. False also
// covers a hint name that no client has interned yet.
bool window_manager_supports(Display* display, const char* name)
{
    if (!window_manager_running(display))
        return false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom wanted = XInternAtom(display, name, True);
    if (!supported || !wanted)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // The length counts 32-bit units, so up to 4096 atoms are read. Xlib delivers each as a long,
    // which matches the size of Atom in the cast below.
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data)
        for (unsigned long i = 0; i < count && !found; ++i)
            found = reinterpret_cast<Atom*>(data)[i] == wanted;
    if (data)
        XFree(data);
    return found;
}

} // namespace

// Returns the new window, still unmapped, or 0 if the server refused it. The position is relative
// to the parent, and right and bottom are exclusive: {10, 20, 110, 70} gives 100 x 50 at (10, 20).
unsigned long create_window(ThreadState& thread, const WindowSpec& spec)
{
    Display* display = display_of(thread);
    const int screen = DefaultScreen(display);
    const Window parent = spec.parent ? spec.parent : RootWindow(display, screen);

    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    // Disabled windows select no pointer or key input, so X hands those events to the parent.
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    if (spec.accepts_input)
        attributes.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                 PointerMotionMask | EnterWindowMask | FocusChangeMask;

    const RECT& r = spec.rect;
    begin_x_error_trap(display);
    const Window window = XCreateWindow(display, parent, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                                        static_cast<unsigned>(r.bottom - r.top), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, mask, &attributes);
    // Xlib picks the window id on the client side, so a nonzero id does not prove that the window
    // exists; the trap does. It stands first in the condition so that it is closed on either path.
    if (end_x_error_trap(display) || !window)
        return 0;

    // Children carry the title too: a host or a test finds its embedded window by it.
    XStoreName(display, window, spec.title);
    if (spec.top_level)
    {
        XSizeHints size{};
        // Marks position and size as chosen by the user, which asks the window manager to keep
        // them instead of placing the window itself.
        size.flags = USPosition | USSize;
        size.x = r.left;
        size.y = r.top;
        size.width = r.right - r.left;
        size.height = r.bottom - r.top;
        XSetWMNormalHints(display, window, &size);
        // With this protocol set, closing the window arrives as a ClientMessage. Otherwise the
        // window manager may cut the whole display connection.
        Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &delete_window, 1);
        if (spec.undecorated)
            remove_decorations(display, window);
        if (spec.transient_for)
            XSetTransientForHint(display, window, spec.transient_for);
    }
    if (spec.cursor_hidden)
        set_cursor_hidden(thread, window, true);
    // The window must exist on the server before other connections (queries, the device) look at it.
    XSync(display, False);
    return window;
}

void destroy_window(ThreadState& thread, unsigned long window)
{
    Display* display = display_of(thread);
    if (!display)
        return;
    // The window may already be gone, for instance together with a destroyed parent. The trap
    // keeps the resulting BadWindow from reaching Xlib's default handler, which ends the process.
    begin_x_error_trap(display);
    XDestroyWindow(display, window);
    end_x_error_trap(display);
}

void set_window_title(ThreadState& thread, unsigned long window, const char* title)
{
    Display* display = display_of(thread);
    begin_x_error_trap(display);
    XStoreName(display, window, title);
    end_x_error_trap(display);
}

// Mapping also raises the window above its siblings. Under a window manager the map request of a
// top-level window is redirected, so the window may not be viewable yet when this returns.
void map_window(ThreadState& thread, unsigned long window, bool map)
{
    Display* display = display_of(thread);
    if (map)
        XMapRaised(display, window);
    else
        XUnmapWindow(display, window);
    XSync(display, False);
}

void move_resize_window(ThreadState& thread, unsigned long window, const RECT& rect)
{
    Display* display = display_of(thread);
    begin_x_error_trap(display);
    XMoveResizeWindow(display, window, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                      static_cast<unsigned>(rect.bottom - rect.top));
    end_x_error_trap(display);
}

// Moves the window with the pointer; start is the pointer's root position when the drag began. If
// the window manager supports moving, it takes over and this returns at once. Otherwise the
// function blocks until button 1 is released.
void drag_window(ThreadState& thread, unsigned long window, POINT start)
{
    Display* display = display_of(thread);
    if (window_manager_supports(display, "_NET_WM_MOVERESIZE"))
    {
        // The button press left this client with an automatic pointer grab. While that lasts, the
        // window manager cannot grab the pointer for the move.
        XUngrabPointer(display, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = start.x;
        event.xclient.data.l[1] = start.y;
        event.xclient.data.l[2] = 8; // _NET_WM_MOVERESIZE_MOVE
        event.xclient.data.l[3] = Button1;
        event.xclient.data.l[4] = 1; // a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        // No reply is awaited here, so without the flush the request could stay in Xlib's output
        // buffer while the user is already dragging.
        XFlush(display);
        return;
    }
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Read once, before the first move. Each later position is this origin plus the pointer's
    // whole distance from start, so steps do not add up errors.
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
        return;
    // The pump may already have read the drag's motion and release: those come first, from the input queue.
    bool released = false;
    // Takes out only this window's moves and its first left release. All other messages stay
    // queued in their order, and so does everything after that release.
    for (auto it = thread.input.begin(); it != thread.input.end() && !released;)
    {
        const MSG& msg = *it;
        if (msg.hwnd != reinterpret_cast<HWND>(static_cast<uintptr_t>(window)) ||
            (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP))
        {
            ++it;
            continue;
        }
        // With the window at (200, 100), start at (210, 110) and the pointer now at (260, 105),
        // the window goes to (250, 95).
        XMoveWindow(display, window, x + msg.pt.x - start.x, y + msg.pt.y - start.y);
        released = msg.message == WM_LBUTTONUP;
        it = thread.input.erase(it);
    }
    // The release has already been consumed, so the loop below would wait for one that does not
    // come.
    if (released)
    {
        XSync(display, False);
        return;
    }
    // The grab keeps motion and release coming when the pointer leaves the window. If it fails,
    // the window stays where the queued messages put it.
    if (XGrabPointer(display, window, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                     None, CurrentTime) != GrabSuccess)
        return;
    for (;;)
    {
        XEvent event;
        // Blocks until a matching event arrives and leaves others, such as exposures, in Xlib's
        // queue for the pump.
        XMaskEvent(display, ButtonReleaseMask | PointerMotionMask, &event);
        const int root_x = event.type == MotionNotify ? event.xmotion.x_root : event.xbutton.x_root;
        const int root_y = event.type == MotionNotify ? event.xmotion.y_root : event.xbutton.y_root;
        XMoveWindow(display, window, x + root_x - start.x, y + root_y - start.y);
        // Releasing another button still updates the position but does not end the drag.
        if (event.type == ButtonRelease && event.xbutton.button == Button1)
            break;
    }
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
}

void set_cursor_hidden(ThreadState& thread, unsigned long window, bool hidden)
{
    Display* display = display_of(thread);
    if (hidden)
    {
        const Cursor cursor = blank_cursor(display, window);
        XDefineCursor(display, window, cursor);
        // The server keeps the cursor for as long as a window uses it, so only this client's
        // handle is given up.
        XFreeCursor(display, cursor);
    }
    else
        XUndefineCursor(display, window);
    // Synced, so that the pointer has changed for every client once ShowCursor returns.
    XSync(display, False);
}

// Makes the window fill the screen, above the others, and gives it the focus if it is viewable.
// True means that the trap caught no X error on the way.
bool cover_primary_monitor(ThreadState& thread, unsigned long window)
{
    Display* display = display_of(thread);
    int width = 0, height = 0;
    if (!display || !screen_size(&width, &height))
        return false;
    begin_x_error_trap(display);
    if (window_manager_running(display))
    {
        const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
        const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        // The window manager reads the state property when a window is mapped; after that, changes
        // have to be requested by message. If the attributes cannot be read, the zeroed struct
        // counts as unmapped and the trap records the error.
        if (attributes.map_state == IsUnmapped)
        {
            Atom atoms[2] = {fullscreen, above};
            XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms), 2);
        }
        else
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = state;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 1; // add
            // One message can carry two states, so full screen and above are requested together.
            event.xclient.data.l[1] = static_cast<long>(fullscreen);
            event.xclient.data.l[2] = static_cast<long>(above);
            event.xclient.data.l[3] = 1;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        }
    }
    // Sent in either case: without a window manager this alone makes the window cover the screen.
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XRaiseWindow(display, window);
    XSync(display, False);
    XWindowAttributes attributes{};
    // Focusing a window that is not viewable is a BadMatch error, which would turn the result into
    // false. The map state is therefore read again after the sync.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    return end_x_error_trap(display) == 0;
}

// Fits the window to the host's current size. The position (0, 0) is relative to the window's
// parent, so it covers the host when it is the host's child. A host of 800 x 600 gives {0, 0, 800,
// 600}; on failure rect is left untouched.
bool cover_host_window(ThreadState& thread, unsigned long window, unsigned long host, RECT* rect)
{
    Display* display = display_of(thread);
    if (!display)
        return false;
    begin_x_error_trap(display);
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(display, host, &attributes);
    if (ok)
    {
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height));
        XRaiseWindow(display, window);
    }
    // The trap is closed first, even when the attributes could not be read.
    if (end_x_error_trap(display) || !ok)
        return false;
    *rect = {0, 0, attributes.width, attributes.height};
    return true;
}

} // namespace platform::win32::user::x11
