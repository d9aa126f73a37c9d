// Kernel handle table and CloseHandle: a monotonic counter of handle values over a map of shared objects.
// Files (CreateFileA, FindFirstFileA) and process handles live in their modules' tables; CloseHandle asks them too.
#include "win32/kernel/kernel_object.h"

#include "win32/kernel/last_error.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace platform::win32
{
namespace
{

// Handle values step by 4 as on Windows, in a range of their own: CloseHandle also takes the files
// (0x58000000 up), searches (0x5C000000 up) and processes (0x5E000000 up) of other modules, so no value may
// name two objects. Window ids and the module's pseudo handle lie below 0x60000000 as well.
constexpr uintptr_t kFirstKernelHandle = 0x60000004u;
constexpr uintptr_t kLastKernelHandle = 0x6FFFFFFCu;

struct HandleTable
{
    std::mutex mutex;
    uintptr_t next = kFirstKernelHandle;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// Made on first use and never destroyed: exit-time destructors may still close handles.
HandleTable& table()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

} // namespace

HANDLE add_kernel_handle(std::shared_ptr<KernelObject> object)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.next > kLastKernelHandle)
        return nullptr;
    uintptr_t value = t.next;
    try
    {
        t.objects.emplace(value, std::move(object));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    t.next += 4;
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end())
        return nullptr;
    return it->second;
}

bool remove_kernel_handle(HANDLE handle)
{
    std::shared_ptr<KernelObject> doomed;
    HandleTable& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end())
            return false;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    // The object may close a socket or a file as it goes; that happens outside the table's lock.
    return true;
}

} // namespace platform::win32

// Threads, files, searches and processes are all kernel objects of the one handle table.
extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
    using namespace platform::win32;
    if (remove_kernel_handle(hObject))
        return TRUE;
    return fail(ERROR_INVALID_HANDLE, FALSE);
}
