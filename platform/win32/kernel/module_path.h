// What other layer modules need of the module: the program's handle, the executable's path and the program's name.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32
{

// The program's module handle: the value GetModuleHandleA(NULL) and WinMain's instance carry.
HMODULE program_module();

// The executable's real path, without the " (deleted)" suffix; empty when it cannot be read.
std::string executable_path();

// The program's name for the layer's own folders and messages: the file name of the path GetModuleFileNameA
// reports, without folder or extension ("saver" for /opt/saver/saver.scr). "program" when the path cannot be
// read. Read once; any thread, also before main and from exit-time destructors; never changes the last error.
const std::string& program_name();

// The name program_name() derives from an executable path: its last component without the last extension; a
// leading dot is part of the name, not an extension. Empty for an empty path or one ending in '/'.
std::string program_name_of(const std::string& path);

} // namespace platform::win32
