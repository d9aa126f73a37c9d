// What the kernel's CloseHandle asks the file module. Files and searches are kernel objects of the kernel's handle
// table, which CloseHandle empties first; nothing of this module is left for this call to close.
#pragma once

#include <windows.h>

namespace platform::win32::files
{

// False: every handle of this module is closed through the kernel's table.
bool close_file_handle(HANDLE handle);

} // namespace platform::win32::files
