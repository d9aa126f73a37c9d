// GDI: device contexts, bitmaps, DIB sections, brushes, blits, fonts and text.
#pragma once

#include "windef.h"

extern "C" {

// --- device capabilities
// clang-format off
#define HORZRES     8
#define VERTRES     10
#define BITSPIXEL   12
#define PLANES      14
#define LOGPIXELSX  88
#define LOGPIXELSY  90
// clang-format on

// The screen's values for any DC, memory DCs included.
int WINAPI GetDeviceCaps(HDC hdc, int index);

// --- bitmaps, DIB sections, brushes, blits, fonts and text

}
