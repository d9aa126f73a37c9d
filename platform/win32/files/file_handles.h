// What the kernel's CloseHandle needs of the file module: closing the handles CreateFileA made.
#pragma once

#include <windows.h>

namespace platform::win32::files
{

// True when handle was an open file of CreateFileA and is now closed; false (nothing changed) otherwise.
bool close_file_handle(HANDLE handle);

} // namespace platform::win32::files
