// Opening and reading the files the layer reads on the program's behalf (launchers, icons, wallpapers, registry
// and profile files): regular files only, and never a wait on a FIFO, a device or a socket that has the name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::common
{

// A descriptor open for reading on the regular file at path, or -1 with errno: ENOENT and the other errors of
// open, EISDIR for a folder, EACCES for anything else that is not a regular file. The file is opened without
// blocking and examined through the descriptor itself, so what is read is what was checked, whatever replaces the
// name meanwhile. The caller closes it.
int open_regular_file(const std::string& path);

// The whole regular file at path. False with errno as open_regular_file gives it, EFBIG when the file holds more
// than limit bytes (nothing is read then), ENOMEM when no memory can hold it, or the error of a failed read.
bool read_regular_file(const std::string& path, size_t limit, std::string& content);
bool read_regular_file(const std::string& path, size_t limit, std::vector<unsigned char>& content);

} // namespace platform::common
