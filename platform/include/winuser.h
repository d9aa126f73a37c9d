// Windows, messages, input, dialogs and message boxes.
#pragma once

#include "windef.h"

extern "C" {

// --- system metrics

// --- windows, classes and messages

// --- dialogs and controls

// --- message boxes

}
