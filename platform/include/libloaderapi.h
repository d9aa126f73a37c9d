// The module: its handle, its file name, and the resources linked into it.
#pragma once

#include "windef.h"

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// --- resources

}
