// The GNOME wallpaper as a BMP the system can read a header from.
#pragma once

#include <string>

namespace platform::win32::registry
{

// Decodes the picture behind a file URI or path and writes it once as a 24-bit BMP into the user's cache folder,
// again when the source is newer than the copy. Returns the BMP's path, or "" when the picture cannot be read.
std::string cached_wallpaper_bmp(const std::string& uri);

// Writes rgb rows (top row first, 3 bytes a pixel) as a bottom-up 24-bit BMP. False when the file cannot be written.
bool write_bmp24(const std::string& path, int width, int height, const unsigned char* rgb, int stride);

} // namespace platform::win32::registry
