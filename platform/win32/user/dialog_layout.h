// What a test may ask of a shown dialog: where the toolkit actually put a control, to hold it against the
// rectangle the template gives it.
#pragma once

#include <windows.h>

namespace platform::win32::user
{

// The control's allocation in the dialog's client area, in the toolkit's pixels; false for anything but a control
// of a dialog on the calling (main) thread.
bool control_allocation(HWND control, RECT* rect);

} // namespace platform::win32::user
