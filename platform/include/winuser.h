// Windows, messages, input, dialogs, message boxes, icons and text drawing.
#pragma once

#include "windef.h"

extern "C" {

// --- formatting and system metrics

// --- windows, classes, messages and input

// --- dialogs and controls

// --- message boxes

// --- icons, text drawing, system parameters and window search

}
