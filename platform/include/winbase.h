// Kernel services: last error, threads, waits, critical sections, time, files, profile files, formatting, mutex.
#pragma once

#include "windef.h"
#include "winerror.h"

extern "C" {

// --- last error (per thread)
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

}
