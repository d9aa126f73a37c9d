// What other layer modules need of the module: the program's handle and the executable's path.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32
{

// The program's module handle: the value GetModuleHandleA(NULL) and WinMain's instance carry.
HMODULE program_module();

// The executable's real path, without the " (deleted)" suffix; empty when it cannot be read.
std::string executable_path();

} // namespace platform::win32
