// The shell's pseudo windows and the list-view messages they answer. The messages are answered on the caller's
// thread, reading and writing through the pointers given, whatever memory they are in (the capture passes blocks
// of VirtualAllocEx).
#include "win32/shell/shell_windows.h"

#include "common/strings.h"
#include "win32/kernel/last_error.h"

#include <cstring>
#include <unistd.h>

namespace platform::win32::listview
{
namespace
{

bool same_class(const char* a, const char* b)
{
    return a && common::equal_ignoring_case(a, b);
}

HWND as_window(uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

} // namespace

bool is_shell_window(HWND window)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(window);
    return v == kProgman || v == kDefView || v == kListView;
}

HWND find_shell_window(HWND parent, HWND child_after, const char* class_name, const char* title)
{
    if (child_after)
        return nullptr; // each shell window is its parent's only child of its class
    uintptr_t p = reinterpret_cast<uintptr_t>(parent);
    if (p == 0 && same_class(class_name, "Progman") && (!title || !std::strcmp(title, "Program Manager")))
        return as_window(kProgman);
    if (title)
        return nullptr;
    if (p == kProgman && same_class(class_name, "SHELLDLL_DefView"))
        return as_window(kDefView);
    if (p == kDefView && same_class(class_name, "SysListView32"))
        return as_window(kListView);
    return nullptr;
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

using namespace platform::win32;

// Weak definitions that the window module does not replace yet: they answer the shell's pseudo windows and fail
// for every other window. A strong definition elsewhere would replace them without a word from the linker.
extern "C" __attribute__((weak)) HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    return listview::find_shell_window(nullptr, nullptr, lpClassName, lpWindowName);
}

extern "C" __attribute__((weak)) HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass,
                                                           LPCSTR lpszWindow)
{
    return listview::find_shell_window(hWndParent, hWndChildAfter, lpszClass, lpszWindow);
}

extern "C" __attribute__((weak)) DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    if (!listview::is_shell_window(hWnd))
        return fail(ERROR_INVALID_WINDOW_HANDLE, DWORD(0));
    if (lpdwProcessId)
        *lpdwProcessId = DWORD(getpid());
    return DWORD(getpid()); // the explorer's thread: the program's initial thread
}

extern "C" __attribute__((weak)) LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (listview::answer_shell_message(hWnd, Msg, wParam, lParam, &result))
        return result;
    return fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
}
