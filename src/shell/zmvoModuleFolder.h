// The folder of the program's own file, where the settings file and the log live.
#pragma once

#include <stddef.h>

// Writes the program's folder, up to and including its last path separator ('\' or '/'), into szFolder.
// When the module path cannot be read whole, or holds no separator, the folder is empty (the current directory).
// Returns the folder's length; szFolder is always terminated.
int zmvoGetModuleFolder(char* szFolder, size_t nSize);
