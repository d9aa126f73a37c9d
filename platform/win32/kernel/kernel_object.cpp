// Kernel handle table and CloseHandle: every kernel HANDLE (threads, mutexes, files, searches, processes) names a
// shared object of this one table, so CloseHandle needs to ask nothing else.
#include "win32/kernel/kernel_object.h"

#include "common/handle_table.h"
#include "win32/kernel/last_error.h"

namespace platform::win32
{
namespace
{

using KernelTable = common::HandleTable<HANDLE, std::shared_ptr<KernelObject>>;

// Made on first use and never destroyed: exit-time destructors may still close handles.
KernelTable& table()
{
    static KernelTable* t = new KernelTable(common::kKernelHandles);
    return *t;
}

} // namespace

HANDLE add_kernel_handle(std::shared_ptr<KernelObject> object)
{
    return table().add(std::move(object));
}

std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle)
{
    return table().copy(handle).value_or(nullptr);
}

bool remove_kernel_handle(HANDLE handle)
{
    // The object may close a socket or a file as it goes; that happens outside the table's lock.
    return table().remove(handle);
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
