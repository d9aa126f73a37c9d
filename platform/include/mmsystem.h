// The multimedia timer.
#pragma once

#include "windef.h"

extern "C"
{

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
DWORD WINAPI timeGetTime(void);
}
