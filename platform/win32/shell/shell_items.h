// What the list view needs of the shell module: the display name and icon of a desktop entry, exactly as
// SHGetFileInfoA gives them, so that the list view's texts and the shell's display names agree byte for byte.
#pragma once

#include "win32/shell/icon_table.h"

#include <string>

namespace platform::win32::shell
{

struct FileDescription
{
    std::string display_name; // a launcher's localised Name, else the file name as stored
    std::string type_name;    // the content type's description
    bool folder = false;
    bool special = false; // neither a regular file nor a folder (a FIFO, a socket, a device): never opened
    std::vector<std::string> icon_names; // theme names in order of preference, or one image path
};

// Describes a native path ("." and ".." already resolved). False when nothing exists there.
bool describe_file(const std::string& native_path, FileDescription* out);

// Reads a launcher's text (a .desktop file's bytes): its localised Name and its Icon. False when the text is no
// key file or has no Name.
bool parse_launcher(const std::string& text, FileDescription* out);

// Loads the first icon that one of the names gives at size pixels: an image file by absolute path, else a theme
// name; the theme's generic file icon when none does. False only when not even that exists.
bool load_first_icon(const std::vector<std::string>& names, int size, icons::IconPicture* out);

// Lexically resolves "." and ".." in a native path ("/a/b/.." is "/a").
std::string resolve_dots(const std::string& native_path);

} // namespace platform::win32::shell
