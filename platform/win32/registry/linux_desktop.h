// What the registry's built-in defaults learn from the Linux desktop: folders, GNOME settings, the trash.
#pragma once

#include <string>

namespace platform::win32::registry
{

// The user's desktop folder: XDG_DESKTOP_DIR of the user-dirs file, else $HOME/Desktop.
std::string xdg_desktop_folder();

// A GSettings string, read only when the schema is installed (a missing schema must not abort the process).
bool read_gsetting(const char* schema, const char* key, std::string* out);

// The built-in registry as .reg text, derived from the Linux desktop at the time of the call.
std::string default_registry_text();

} // namespace platform::win32::registry
