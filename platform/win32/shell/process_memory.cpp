// The "explorer process" is the program itself: OpenProcess accepts only the own process identifier, and the
// remote-memory calls copy within the program, checked against the blocks VirtualAllocEx made so that a bad address
// fails with ERROR_PARTIAL_COPY instead of faulting. Cross-process copy system calls are not used: container
// sandboxes often forbid them.
#include "win32/kernel/kernel_object.h"
#include "win32/kernel/last_error.h"

#include <cstring>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#include <windows.h>

namespace platform::win32::listview
{
namespace
{

// The program itself, opened through OpenProcess; closed by CloseHandle.
struct ProcessObject : KernelObject
{
    ProcessObject() : KernelObject(KernelObjectKind::Process) {}
};

struct ProcessTable
{
    std::mutex lock;
    std::map<uintptr_t, size_t> blocks; // start address -> size of each VirtualAllocEx block
};

ProcessTable& table()
{
    static ProcessTable* t = new ProcessTable;
    return *t;
}

bool is_process_locked(ProcessTable&, HANDLE process)
{
    return find_kernel_object_of<ProcessObject>(process, KernelObjectKind::Process) != nullptr;
}

// True when [address, address + size) lies inside one block.
bool inside_one_block(ProcessTable& t, uintptr_t address, size_t size)
{
    auto after = t.blocks.upper_bound(address);
    if (after == t.blocks.begin())
        return false;
    auto block = std::prev(after);
    return address >= block->first && size <= block->second && address - block->first <= block->second - size;
}

BOOL copy(HANDLE process, uintptr_t remote, void* local_to, const void* local_from, SIZE_T size, SIZE_T* done)
{
    if (done)
        *done = 0;
    ProcessTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!is_process_locked(t, process))
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!inside_one_block(t, remote, size))
        return fail(ERROR_PARTIAL_COPY, FALSE);
    if (size && (!local_to || !local_from))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (size)
        std::memmove(local_to, local_from, size);
    if (done)
        *done = size;
    return TRUE;
}

} // namespace

} // namespace platform::win32::listview

using namespace platform::win32;

extern "C" DWORD WINAPI GetCurrentProcessId(void)
{
    return DWORD(getpid());
}

extern "C" HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId)
{
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    if (dwProcessId != DWORD(getpid()))
        return fail(ERROR_ACCESS_DENIED, HANDLE(nullptr));
    HANDLE handle = add_kernel_handle(std::make_shared<listview::ProcessObject>());
    if (!handle)
        return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE(nullptr));
    return handle;
}

extern "C" LPVOID WINAPI VirtualAllocEx(HANDLE hProcess, LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType,
                                        DWORD flProtect)
{
    listview::ProcessTable& t = listview::table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!listview::is_process_locked(t, hProcess))
        return fail(ERROR_INVALID_HANDLE, LPVOID(nullptr));
    if (lpAddress || dwSize == 0 || !(flAllocationType & MEM_COMMIT) || flProtect != PAGE_READWRITE)
        return fail(ERROR_INVALID_PARAMETER, LPVOID(nullptr));
    // mmap gives zero-filled, page-aligned memory, as a fresh commit does.
    void* block = mmap(nullptr, dwSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return fail(ERROR_NOT_ENOUGH_MEMORY, LPVOID(nullptr));
    t.blocks.emplace(reinterpret_cast<uintptr_t>(block), dwSize);
    return block;
}

extern "C" BOOL WINAPI VirtualFreeEx(HANDLE hProcess, LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    listview::ProcessTable& t = listview::table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!listview::is_process_locked(t, hProcess))
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (dwFreeType != MEM_RELEASE || dwSize != 0)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto block = t.blocks.find(reinterpret_cast<uintptr_t>(lpAddress));
    if (block == t.blocks.end())
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    munmap(lpAddress, block->second);
    t.blocks.erase(block);
    return TRUE;
}

extern "C" BOOL WINAPI WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer, SIZE_T nSize,
                                          SIZE_T* lpNumberOfBytesWritten)
{
    return listview::copy(hProcess, reinterpret_cast<uintptr_t>(lpBaseAddress), lpBaseAddress, lpBuffer, nSize,
                          lpNumberOfBytesWritten);
}

extern "C" BOOL WINAPI ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                                         SIZE_T* lpNumberOfBytesRead)
{
    return listview::copy(hProcess, reinterpret_cast<uintptr_t>(lpBaseAddress), lpBuffer, lpBaseAddress, nSize,
                          lpNumberOfBytesRead);
}
