// X connection, GLX frame-buffer configuration and context creation for the device.
#pragma once

#include "d3d9/gl/gl.h"

#include <X11/Xlib.h>

namespace platform::d3d9::gl
{

// Opens a connection of its own for the device layer (thread support of Xlib switched on first); NULL when no
// display can be reached. X protocol errors never end the process (the window layer's handler logs them): a
// window destroyed under the device, when a preview host closes, must not take the screen saver down. The server
// going away does end it, in one line (the window layer watches every connection it opens for that).
Display* open_display();
// Closes a connection open_display gave.
void close_display(Display* display);

// Runs `probe` with errors on `display` recorded instead of reported; returns false when one occurred.
template <typename F> bool without_x_errors(Display* display, F&& probe);

// The double-buffered RGB frame-buffer configuration with a window visual, preferably with 24 depth bits and no
// alpha; NULL when there is none.
GLXFBConfig choose_config(Display* display, int screen);

// A context of the highest version the driver gives, 4.5 compatibility first, down to 3.3; NULL when none.
GLXContext create_context(Display* display, GLXFBConfig config);

// Error trap used by without_x_errors (the window layer's, per thread).
void begin_error_trap(Display* display);
bool end_error_trap(Display* display);

template <typename F> bool without_x_errors(Display* display, F&& probe)
{
    begin_error_trap(display);
    probe();
    return end_error_trap(display);
}

} // namespace platform::d3d9::gl
