// Windows paths on the Linux file system: the one conversion every file function of the layer applies.
#pragma once

#include <string>

namespace platform::win32
{

// Backslashes become slashes; nothing else changes (no drive letters, no case folding).
inline std::string native_path(const char* path)
{
    std::string out = path ? path : "";
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace platform::win32
