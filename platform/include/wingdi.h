// GDI: device contexts, bitmaps, DIB sections, brushes, blits, fonts and text.
#pragma once

#include "windef.h"

extern "C" {

// --- device capabilities

// --- bitmaps, DIB sections, brushes, blits, fonts and text

}
