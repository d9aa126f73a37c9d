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
// above others with a window manager, moved, resized and raised without one; the keyboard focus goes to it.
bool make_window_cover_screen(HWND hwnd);

// Calls listener on the window's thread when the window is destroyed, before its X window goes (also when a host
// destroyed it). Returns false for an unknown window.
bool add_destroy_listener(HWND hwnd, std::function<void()> listener);

// X protocol errors never end the process: a handler logs and continues. A trap around a group of requests
// (syncing display at both ends; display is the caller's Display*) collects the first error code instead.
void begin_x_error_trap(void* display);
int end_x_error_trap(void* display); // 0 when no error occurred

} // namespace platform::win32
