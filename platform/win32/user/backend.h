// What the window front asks of its backends, in the layer's own types: of X11 (x11/), where X ids travel as
// unsigned long and a thread's connection is an opaque record, so no Xlib type leaves x11/; and of GTK (gtk/), for
// dialogs and message boxes, whose widgets are opaque records, so no GTK type leaves gtk/.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::user
{

struct ThreadState;

namespace x11
{

// The calling thread's own connection, opened on first use; false when no display can be opened.
bool open_thread_connection(ThreadState& thread);
// Closes the thread's connection; its windows go with it.
void close_thread_connection(ThreadState& thread);

struct WindowSpec
{
    unsigned long parent = 0; // 0: the root window
    RECT rect{};              // relative to the parent (the primary monitor for top-level windows)
    bool top_level = false;
    bool undecorated = false;
    unsigned long transient_for = 0; // owner's X window, 0 for none
    bool accepts_input = true;       // false for disabled windows: pointer events pass to the parent
    bool cursor_hidden = false;
    const char* title = "";
};

// Creates the X window on the thread's connection; 0 when X refuses (a parent that vanished).
unsigned long create_window(ThreadState& thread, const WindowSpec& spec);
void destroy_window(ThreadState& thread, unsigned long window);
void map_window(ThreadState& thread, unsigned long window, bool map);
void move_resize_window(ThreadState& thread, unsigned long window, const RECT& rect);
// Moves a top-level window with the pointer until the left button is released (a caption drag): through the
// window manager when it offers that, otherwise under a pointer grab of the layer's own.
void drag_window(ThreadState& thread, unsigned long window, POINT start);
void set_cursor_hidden(ThreadState& thread, unsigned long window, bool hidden);
// Makes a top-level window cover the primary monitor, above others, with the keyboard focus.
bool cover_primary_monitor(ThreadState& thread, unsigned long window);
// Makes a window made inside the screen-saver host's window cover it, above the host's other children; *rect
// gets its place in the host. The host keeps the keyboard as it has it.
bool cover_host_window(ThreadState& thread, unsigned long window, unsigned long host, RECT* rect);

// Reads every pending X event of the thread's connection and turns them into messages (x11_events.cpp).
void pump_events(ThreadState& thread);
// Waits up to timeout_ms for an X event on the thread's connection.
void wait_for_events(ThreadState& thread, int timeout_ms);
// True when events wait on the thread's connection, read or not (never blocks).
bool events_pending(ThreadState& thread);
// The connection's file descriptor, for a toolkit loop to watch; -1 without a connection.
int connection_fd(ThreadState& thread);
void set_window_title(ThreadState& thread, unsigned long window, const char* title);

// Queries answered on the shared query connection.
bool window_exists(unsigned long window);
bool window_rect_on_screen(unsigned long window, RECT* rect);
// The window itself, without a window manager's frame.
bool window_client_on_screen(unsigned long window, RECT* rect);
bool pointer_position(POINT* point);
bool screen_size(int* width, int* height);
int bits_per_pixel();
int dots_per_inch();

} // namespace x11

enum class ControlKind;

// GTK belongs to the process's main thread: every function here runs there only.
namespace gtk
{

// GTK on the X display (the layer's windows are X windows), initialised on first use; false without a display.
bool open_session();

// The font's layout metrics, for the dialog-unit grid: the width of "A".."Z" "a".."z" and ascent plus descent, in
// pixels of the toolkit's coordinates. The face falls back through fontconfig when it is absent.
bool measure_font(const char* face, int point_size, int weight, bool italic, int* sample_width, int* height);

struct DialogWindow;
struct ControlWidget;

// What user actions the dialog reports, on the main thread inside the dialog's loop.
struct DialogEvents
{
    void (*clicked)(HWND control) = nullptr;                          // a push button, or a check box that toggled
    void (*scrolled)(HWND control, int position, int code) = nullptr; // a trackbar moved, code one of TB_*
    void (*command)(HWND dialog, int id) = nullptr;                   // IDOK for Enter, IDCANCEL for Escape or close
};

struct DialogSpec
{
    std::string title;
    int client_width = 0, client_height = 0; // pixels
    int x = 0, y = 0;                        // the outer top-left on the screen, unless centred
    bool centred = false;                    // on the primary monitor's work area
    std::string face;                        // the template font every control shows its text in
    int point_size = 8;
    int weight = 400;
    bool italic = false;
};

// A realised, hidden top-level window with a fixed grid for the controls. *xid: its X window.
DialogWindow* create_dialog(const DialogSpec& spec, const DialogEvents& events, unsigned long* xid);
void set_dialog_handle(DialogWindow* dialog, HWND hwnd);
// How many X pixels one of the toolkit's pixels covers (GDK_SCALE): the layout is in the toolkit's pixels, the
// window functions speak X pixels.
int dialog_scale(DialogWindow* dialog);
void show_dialog(DialogWindow* dialog, bool show);
void move_dialog(DialogWindow* dialog, const RECT& screen_rect);
void set_dialog_title(DialogWindow* dialog, const char* title);
// Destroys the window and every control widget, and lets the toolkit take it off the screen.
void destroy_dialog(DialogWindow* dialog);

struct ControlSpec
{
    HWND hwnd = nullptr;
    ControlKind kind{};
    DWORD style = 0;
    RECT rect{};      // pixels in the dialog's client area
    std::string text; // as the template gives it, mnemonics marked with "&"
    bool default_button = false;
};

// Adds a control above the ones before it; tab stops join the Tab order in creation order.
ControlWidget* create_control(DialogWindow* dialog, const ControlSpec& spec);
// Programmatic changes: none of them reports an event.
void set_control_text(ControlWidget* control, const char* text);
void set_control_enabled(ControlWidget* control, bool enabled);
void set_control_visible(ControlWidget* control, bool visible);
void move_control(ControlWidget* control, const RECT& rect);
void set_check(ControlWidget* control, bool checked);
bool get_check(ControlWidget* control);
void set_trackbar(ControlWidget* control, int minimum, int maximum, int position);
void focus_control(ControlWidget* control);
// Where the toolkit placed the control, in the dialog's client area.
void control_allocation(ControlWidget* control, RECT* rect);

// What the dialog's loop serves besides the toolkit: the thread's window messages and the task queue.
struct LoopHooks
{
    bool (*has_work)() = nullptr; // anything waiting that do_work would take
    void (*do_work)() = nullptr;
    int (*watch_fd)() = nullptr; // a descriptor whose input means work (the thread's X connection), or -1
};

// Runs the toolkit's main loop until done(), which is asked after each turn; a turn blocks until a toolkit event,
// work of the hooks, or a wake-up of the main thread's task queue.
void run_loop(const LoopHooks& hooks, bool (*done)());

} // namespace gtk
} // namespace platform::win32::user
