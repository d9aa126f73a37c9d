// Memory of another process: allocate, write, read, free.
#pragma once

#include "windef.h"

// clang-format off
#define MEM_COMMIT          0x00001000
#define MEM_RESERVE         0x00002000
// Releasing gives up the whole region, so VirtualFreeEx needs its base address and a dwSize of 0.
#define MEM_RELEASE         0x00008000
#define PAGE_READWRITE      0x04
// clang-format on

extern "C"
{

// The result is an address in the space of hProcess, so its contents are reached through
// WriteProcessMemory and ReadProcessMemory, not by dereferencing it.
LPVOID WINAPI VirtualAllocEx(HANDLE hProcess, LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
BOOL WINAPI VirtualFreeEx(HANDLE hProcess, LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
BOOL WINAPI WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer, SIZE_T nSize,
                               SIZE_T* lpNumberOfBytesWritten);
BOOL WINAPI ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                              SIZE_T* lpNumberOfBytesRead);
}
