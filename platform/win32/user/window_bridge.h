// What other layer modules (the Direct3D device) may ask of the window module about an HWND.
#pragma once

#include <functional>

#include <windows.h>

namespace platform::win32
{

// Makes sure XInitThreads ran before any other Xlib call; every module calls it before XOpenDisplay.
void ensure_x_threads();

// The X window id of a window of the layer, or of a foreign X window given as HWND; 0 for anything else.
unsigned long x_window_of(HWND hwnd);

// Client size of the window in pixels; false for a window that is gone.
bool window_client_size(HWND hwnd, int* width, int* height);

// True for a WS_CHILD window of the layer.
bool is_child_window(HWND hwnd);

// Makes a top-level window of the layer cover the primary monitor (full-screen device): fullscreen state and
// above others with a window manager, moved, resized and raised without one; the keyboard focus goes to it. Under
// a screen-saver host the screen is the host's window: the window, made inside it, covers that.
bool make_window_cover_screen(HWND hwnd);

// True when another client can destroy the window's X window at any moment: it lies inside a foreign window (a
// preview host's, or the screen-saver host's that the full-screen window is made in), or is foreign itself.
bool window_inside_foreign_window(HWND hwnd);

// Calls listener on the window's thread when the window is destroyed, before its X window goes (also when a host
// destroyed it). Returns false for an unknown window.
bool add_destroy_listener(HWND hwnd, std::function<void()> listener);

// X protocol errors never end the process: a handler logs and continues. A trap around a group of requests
// (syncing display at both ends; display is the caller's Display*) collects the first error code instead.
void begin_x_error_trap(void* display);
int end_x_error_trap(void* display); // 0 when no error occurred

// A connection to the X display (a Display*) for any module, watched for the server going away: Xlib's I/O error and
// a fault inside a library while the server is gone end the process with one line on stderr and status 1. Null when
// no display can be opened; `needed`: a window or a device asked, and report_display_unavailable says so. Close it
// with close_x_connection.
void* open_x_connection(bool needed);
void close_x_connection(void* display);

// Says once, on stderr, that the X display cannot be opened, and remembers it for display_was_unavailable. Called
// where a window or a device needed a connection and got none.
void report_display_unavailable();
// True once a window or a device needed the X display and could not open it: the process then ends non-zero.
bool display_was_unavailable();

// Ends the run the way closing its windows would when the process is asked to terminate (SIGTERM): every window of
// the layer that no window of the layer contains is sent WM_CLOSE, the ones made later too; a run that has not
// ended after a grace period, or a second request, ends the process by the signal. Called once, by the entry.
void close_windows_on_termination_request();

} // namespace platform::win32
