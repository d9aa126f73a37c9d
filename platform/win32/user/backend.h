// What the window front asks of the X11 backend, in the layer's own types: X ids travel as unsigned long and a
// thread's connection is an opaque record, so no Xlib type leaves x11/.
#pragma once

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

// Queries answered on the shared query connection.
bool window_exists(unsigned long window);
bool window_rect_on_screen(unsigned long window, RECT* rect);
bool pointer_position(POINT* point);
bool screen_size(int* width, int* height);
int bits_per_pixel();
int dots_per_inch();

} // namespace x11
} // namespace platform::win32::user
