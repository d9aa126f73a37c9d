// The layer's query connection to the X server: opened on first need, shared, never closed. Screen size, depth,
// DPI and pointer questions go through it; windows use their own thread's connection.
#pragma once

struct _XDisplay;

namespace platform::win32::x11
{

// Calls XInitThreads once, before any other Xlib call of the layer. Every module that opens a connection calls it.
void init_xlib_threads();

// The query connection, or null when no display can be opened (no DISPLAY, server gone). Never closed.
_XDisplay* query_display();

} // namespace platform::win32::x11
