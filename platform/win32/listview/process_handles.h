// What the kernel's CloseHandle needs of the list-view module: closing the handles OpenProcess made.
#pragma once

#include <windows.h>

namespace platform::win32::listview
{

// True when handle was an open process handle and is now closed; false (nothing changed) otherwise.
bool close_process_handle(HANDLE handle);

} // namespace platform::win32::listview
