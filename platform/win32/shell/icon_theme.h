// Icon-theme and image-file pictures, loaded with gdk-pixbuf on the caller's thread.
#pragma once

#include "win32/shell/icon_table.h"

#include <string>

namespace platform::win32::icons
{

// Looks name up in the installed icon themes (the user's GTK theme when its folder exists, Adwaita, hicolor) and
// loads it at size pixels. False when no theme has it or it cannot be decoded.
bool load_theme_icon(const std::string& name, int size, IconPicture* out);

// Loads an image file (PNG, SVG, XPM, ICO...) scaled to size x size, keeping its aspect ratio and centring it.
bool load_image_file(const std::string& path, int size, IconPicture* out);

// The standard application picture drawn by the layer when the theme has none.
IconPicture builtin_application_picture(int size);

} // namespace platform::win32::icons
