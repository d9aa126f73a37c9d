// What the shell, GDI and list-view modules need of the icon table: making icons from pictures and reading them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::icons
{

// An icon's picture: size x size pixels, top row first, 0xAARRGGBB with straight (not premultiplied) alpha.
struct IconPicture
{
    int size = 0;
    std::vector<uint32_t> argb;
};

// The system's large-icon size S in pixels: the registry's "Shell Icon Size" (16..256) when set, else 32.
int icon_size();

// Makes a new icon owned by the caller from a picture of icon_size() pixels (other sizes are scaled, nearest pixel).
// NULL when the picture is empty.
HICON create_icon(const IconPicture& picture);

// The shared stock application icon: the theme's application-x-executable, else a picture of the layer's own.
HICON stock_application_icon();

// Removes an icon from the table; the stock icon is never removed. False for an unknown handle.
bool destroy_icon(HICON icon);

// Copies an icon's picture; false (last error untouched) for a destroyed or unknown handle.
bool read_icon(HICON icon, IconPicture* out);

// Opaque where alpha is at least this; icons become hard-edged masks for the colour key of the atlases.
constexpr uint32_t kOpaqueAlpha = 128;

} // namespace platform::win32::icons
