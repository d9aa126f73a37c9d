// The shell's desktop windows as the layer models them: "Progman" > "SHELLDLL_DefView" > "SysListView32", pseudo
// windows without an X window that shell_windows.cpp registers with the window module before main, so the window
// search and SendMessageA find them with every other window.
#pragma once

#include "common/handle_ranges.h"

#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::listview
{

// Fixed pseudo-window values from the start of the shell windows' range, just above the window module's own
// numbering of windows without an X window (dialog controls).
constexpr uintptr_t kFirstShellWindow = common::kShellWindows.first;
constexpr uintptr_t kProgman = kFirstShellWindow;
constexpr uintptr_t kDefView = kFirstShellWindow + 1;
constexpr uintptr_t kListView = kFirstShellWindow + 2;

bool is_shell_window(HWND window);
HWND as_window(uintptr_t value);

// Answers a message sent to a shell window; false when window is not one.
bool answer_shell_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// One desktop item of the model, in list-view client coordinates (= screen coordinates of the primary monitor).
struct DesktopEntry
{
    std::string text;
    POINT position{}; // top-left corner of the S x S icon square
    RECT bounds{};    // icon and label together
    RECT icon{};
    RECT label{};
};

// The desktop model: built once on first use from the registry and the desktop folders, then never updated.
std::vector<DesktopEntry> desktop_entries();

// Builds the model again; for tests that switch fixture desktops within one process.
void reload_desktop_model();

} // namespace platform::win32::listview
