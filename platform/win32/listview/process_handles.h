// What the kernel's CloseHandle asks the list-view module. Process handles are kernel objects of the kernel's
// handle table, which CloseHandle empties first; nothing of this module is left for this call to close.
#pragma once

#include <windows.h>

namespace platform::win32::listview
{

// False: every process handle is closed through the kernel's table.
bool close_process_handle(HANDLE handle);

} // namespace platform::win32::listview
