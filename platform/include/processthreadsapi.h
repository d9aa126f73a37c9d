// Processes: opening a process by its identifier.
#pragma once

#include "windef.h"

// clang-format off
#define PROCESS_VM_OPERATION        0x0008
#define PROCESS_VM_READ             0x0010
#define PROCESS_VM_WRITE            0x0020
#define PROCESS_QUERY_INFORMATION   0x0400
// clang-format on

extern "C"
{

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
DWORD WINAPI GetCurrentProcessId(void);
}
