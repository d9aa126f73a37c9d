// COM initialisation.
#pragma once

#include "windef.h"

// clang-format off
#define COINIT_MULTITHREADED        0x0
#define COINIT_APARTMENTTHREADED    0x2
// clang-format on

extern "C"
{

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize(void);
}
