// X events of a thread's connection turned into the messages of its windows.
#include "win32/user/backend.h"
#include "win32/user/window_table.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform::win32::user::x11
{
namespace
{

// clang-format off
struct KeyMap { KeySym sym; WPARAM vk; };
// Holds the keys that virtual_key cannot map by arithmetic; letters, digits, F1 to F24 and keypad
// digits are handled before this table is searched. Left and right Shift, Control and Alt share
// one virtual key each, while the two Super keys stay distinct.
const KeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Meta_L, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU}, {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN}, {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL}, {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5}, {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
};
// clang-format on

WPARAM virtual_key(XKeyEvent& event)
{
    // Index 0 asks for the unshifted symbol, so the result does not depend on Shift: both "a" and
    // "A" arrive as XK_a, and XK_c becomes 'A' + 2, which is 'C'.
    const KeySym sym = XLookupKeysym(&event, 0);
    if (sym >= XK_a && sym <= XK_z)
        return 'A' + (sym - XK_a);
    if (sym >= XK_0 && sym <= XK_9)
        return '0' + (sym - XK_0);
    if (sym >= XK_F1 && sym <= XK_F24)
        return VK_F1 + (sym - XK_F1);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return VK_NUMPAD0 + (sym - XK_KP_0);
    for (const KeyMap& k : kKeys)
        if (k.sym == sym)
            return k.vk;
    // Every key must reach the window (any key ends the screen saver), mapped or not.
    return 0xFF;
}

// X numbers the middle button 2 and the right button 3, hence the crossed look of the two
// mappings.
WPARAM mouse_keys(unsigned int state)
{
    WPARAM keys = 0;
    if (state & Button1Mask)
        keys |= MK_LBUTTON;
    if (state & Button2Mask)
        keys |= MK_MBUTTON;
    if (state & Button3Mask)
        keys |= MK_RBUTTON;
    if (state & ShiftMask)
        keys |= MK_SHIFT;
    if (state & ControlMask)
        keys |= MK_CONTROL;
    return keys;
}

// root_x and root_y fill the message's screen position, whichever coordinates the caller packed
// into lparam.
MSG input_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Time time, int root_x, int root_y)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = static_cast<DWORD>(time);
    msg.pt = {root_x, root_y};
    return msg;
}

// Coordinates can be negative, for example left of the window during a drag. Each is cut to 16
// bits in two's complement, so x = -5 becomes 0xFFFB in the low word and the receiver has to
// sign-extend it.
LPARAM signed_point(int x, int y)
{
    return MAKELPARAM(static_cast<SHORT>(x), static_cast<SHORT>(y));
}

void translate(ThreadState& thread, XEvent& event)
{
    auto record = find_window_by_xid(event.xany.window);
    // Here xany.window is the window the event was reported to, which may be the parent of the
    // destroyed one, so the lookup is repeated with the destroyed window itself.
    if (event.type == DestroyNotify)
        record = find_window_by_xid(event.xdestroywindow.window);
    // Events for windows not in the table, or owned by another thread, are dropped.
    if (!record || record->thread != &thread)
        return;
    const HWND hwnd = record->hwnd;
    switch (event.type)
    {
    case Expose:
        // count tells how many Expose events still follow, so the window is marked once, on the
        // last of a series. The exposed rectangles are not kept.
        if (event.xexpose.count == 0)
            record->invalid = true;
        break;
    case KeyPress:
    case KeyRelease: {
        const UINT message = event.type == KeyPress ? WM_KEYDOWN : WM_KEYUP;
        // Bits 0-15 carry a repeat count of 1 and bits 16-23 the scan code, which is the X keycode
        // less 8: keycode 38 gives 30, so the value is 0x001E0001. A release also sets bits 30 and
        // 31, giving 0xC01E0001.
        LPARAM flags = 1 | (static_cast<LPARAM>((event.xkey.keycode - 8) & 0xFF) << 16);
        if (event.type == KeyRelease)
            flags |= 0xC0000000u;
        queue_input(thread, input_msg(hwnd, message, virtual_key(event.xkey), flags, event.xkey.time, event.xkey.x_root,
                                      event.xkey.y_root));
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        thread.last_pointer_x = b.x_root;
        thread.last_pointer_y = b.y_root;
        const bool press = event.type == ButtonPress;
        // A wheel notch arrives as a press and a release of button 4 (up) or 5 (down). Only the
        // press makes a message, otherwise each notch would scroll twice.
        if (b.button == 4 || b.button == 5)
        {
            if (press)
            {
                // The WORD cast turns -120 into 0xFF88; without it the sign bits would spill above
                // the high word after the shift.
                const WPARAM delta = static_cast<WORD>(b.button == 4 ? 120 : -120);
                queue_input(thread, input_msg(hwnd, WM_MOUSEWHEEL, (delta << 16) | mouse_keys(b.state),
                                              signed_point(b.x_root, b.y_root), b.time, b.x_root, b.y_root));
            }
            break;
        }
        // This also keeps b.button - 1 within 0 to 2, the range of the two tables below.
        if (b.button < 1 || b.button > 3)
            break;
        static const UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
        static const UINT kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
        if (press)
        {
            // The hit test runs the window procedure at once, since its answer decides which
            // message is queued. A left press outside the client area goes out with the hit code
            // and screen coordinates; other presses carry on as client messages.
            const LRESULT hit = call_procedure(record, WM_NCHITTEST, 0, signed_point(b.x_root, b.y_root));
            if (hit != HTCLIENT && b.button == 1)
            {
                queue_input(thread, input_msg(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                                              signed_point(b.x_root, b.y_root), b.time, b.x_root, b.y_root));
                break;
            }
        }
        queue_input(thread, input_msg(hwnd, press ? kDown[b.button - 1] : kUp[b.button - 1], mouse_keys(b.state),
                                      signed_point(b.x, b.y), b.time, b.x_root, b.y_root));
        break;
    }
    case MotionNotify:
        thread.last_pointer_x = event.xmotion.x_root;
        thread.last_pointer_y = event.xmotion.y_root;
        queue_input(thread, input_msg(hwnd, WM_MOUSEMOVE, mouse_keys(event.xmotion.state),
                                      signed_point(event.xmotion.x, event.xmotion.y), event.xmotion.time,
                                      event.xmotion.x_root, event.xmotion.y_root));
        break;
    case EnterNotify:
        // A window appearing under the pointer counts as a move, as Windows sends one.
        if (event.xcrossing.mode == NotifyNormal)
        {
            // Crossings caused by a grab starting or ending have another mode and make no move.
            thread.last_pointer_x = event.xcrossing.x_root;
            thread.last_pointer_y = event.xcrossing.y_root;
            queue_input(thread, input_msg(hwnd, WM_MOUSEMOVE, mouse_keys(event.xcrossing.state),
                                          signed_point(event.xcrossing.x, event.xcrossing.y), event.xcrossing.time,
                                          event.xcrossing.x_root, event.xcrossing.y_root));
        }
        break;
    case ConfigureNotify: {
        const XConfigureEvent& c = event.xconfigure;
        // The event may be reported to this window about a different one, whose geometry must not
        // be stored here.
        if (c.window != record->xid)
            break;
        const LONG width = record->rect.right - record->rect.left;
        const LONG height = record->rect.bottom - record->rect.top;
        const bool moved = c.x != record->rect.left || c.y != record->rect.top;
        const bool sized = c.width != width || c.height != height;
        // Stored after the comparisons but before the calls, so the procedure already finds the
        // new rectangle in the record. An event that repeats the stored geometry calls nothing.
        record->rect = {c.x, c.y, c.x + c.width, c.y + c.height};
        if (sized)
            call_procedure(record, WM_SIZE, 0, MAKELPARAM(c.width, c.height));
        if (moved)
            call_procedure(record, WM_MOVE, 0, signed_point(c.x, c.y));
        break;
    }
    case ClientMessage: {
        Display* display = static_cast<Display*>(thread.display);
        // The close request carries its protocol atom in the first data item. It is passed on as
        // SC_CLOSE, so the window procedure decides what happens and nothing is destroyed here.
        if (static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(display, "WM_DELETE_WINDOW", False))
            call_procedure(record, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    case DestroyNotify:
        // Destroyed behind the layer's back (a host closed its preview window): the Windows way, on this thread.
        if (event.xdestroywindow.window == record->xid)
            destroy_window_tree(record, true);
        break;
    default:
        break;
    }
}

} // namespace

// Drains the thread's connection: input is queued on the thread, while size, move and close
// requests call the window procedure before the next event is read.
void pump_events(ThreadState& thread)
{
    Display* display = static_cast<Display*>(thread.display);
    if (!display)
        return;
    // XPending is asked before each read because XNextEvent would block on an empty queue. Events
    // that arrive during the handling are taken in the same run.
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        translate(thread, event);
    }
}

} // namespace platform::win32::user::x11
