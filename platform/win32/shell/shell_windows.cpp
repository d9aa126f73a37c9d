// The shell's pseudo windows, registered with the window module, and the list-view messages they answer. The
// messages are answered on the caller's thread, reading and writing through the pointers given, whatever memory
// they are in (the capture passes blocks of VirtualAllocEx).
#include "win32/shell/shell_windows.h"

#include "win32/user/pseudo_windows.h"

#include <cstring>
#include <unistd.h>

namespace platform::win32::listview
{
namespace
{

} // namespace

HWND as_window(uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

bool is_shell_window(HWND window)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(window);
    return v == kProgman || v == kDefView || v == kListView;
}

bool answer_shell_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    if (!is_shell_window(window))
        return false;
    *result = 0;
    if (reinterpret_cast<uintptr_t>(window) != kListView)
        return true;
    switch (message)
    {
    case LVM_GETITEMCOUNT:
        *result = LRESULT(desktop_entries().size());
        return true;
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lparam);
        if (!item || !item->pszText || item->cchTextMax <= 0)
            return true;
        std::vector<DesktopEntry> entries = desktop_entries();
        std::string text;
        if (wparam < entries.size() && item->iSubItem == 0)
            text = entries[wparam].text;
        // Into the caller's buffer, never redirecting pszText; cut to cchTextMax - 1 bytes.
        size_t n = std::min(text.size(), size_t(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.data(), n);
        item->pszText[n] = 0;
        *result = LRESULT(n);
        return true;
    }
    case LVM_GETITEMPOSITION: {
        auto* point = reinterpret_cast<POINT*>(lparam);
        std::vector<DesktopEntry> entries = desktop_entries();
        if (!point || wparam >= entries.size())
            return true;
        *point = entries[wparam].position;
        *result = TRUE;
        return true;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        std::vector<DesktopEntry> entries = desktop_entries();
        if (!rect || wparam >= entries.size())
            return true;
        const DesktopEntry& e = entries[wparam];
        switch (rect->left)
        {
        case LVIR_BOUNDS:
        case LVIR_SELECTBOUNDS:
            *rect = e.bounds;
            break;
        case LVIR_ICON:
            *rect = e.icon;
            break;
        case LVIR_LABEL:
            *rect = e.label;
            break;
        default:
            return true;
        }
        *result = TRUE;
        return true;
    }
    default:
        return true;
    }
}

} // namespace platform::win32::listview

namespace
{

bool answer(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    return platform::win32::listview::answer_shell_message(window, message, wparam, lparam, result);
}

} // namespace

// The desktop's windows join the window table before main. The layer's link options name this function, so every
// program and test linking the layer has it, although nothing calls it by name.
extern "C" __attribute__((constructor)) void platform_register_shell_windows()
{
    using platform::win32::user::PseudoWindow;
    using namespace platform::win32::listview;
    static const PseudoWindow kWindows[] = {
        {as_window(kProgman), nullptr, "Progman", "Program Manager"},
        {as_window(kDefView), as_window(kProgman), "SHELLDLL_DefView", ""},
        {as_window(kListView), as_window(kDefView), "SysListView32", "FolderView"},
    };
    platform::win32::user::register_pseudo_windows(kWindows, 3, answer);
}
