// SHGetFileInfoA, ExtractIconExA and the per-thread COM counter.
#include "common/no_exceptions.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/path.h"
#include "win32/shell/icon_theme.h"
#include "win32/shell/shell_items.h"

#include <cstring>
#include <sys/stat.h>

using namespace platform::win32;

// The answer is built in a local structure and copied out at the end, so on a 0 return the
// caller's structure is left untouched.
static DWORD_PTR get_file_info(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags)
{
    (void)dwFileAttributes;
    if (!pszPath || !psfi)
        return 0;
    shell::FileDescription description;
    if (!shell::describe_file(shell::resolve_dots(native_path(pszPath)), &description))
        return 0;
    // Zeroed first: a field the flags don't ask for reads as empty or NULL, and copying at most
    // size - 1 bytes leaves each string terminated.
    SHFILEINFOA info;
    std::memset(&info, 0, sizeof info);
    if (uFlags & SHGFI_DISPLAYNAME)
        std::strncpy(info.szDisplayName, description.display_name.c_str(), sizeof info.szDisplayName - 1);
    if (uFlags & SHGFI_TYPENAME)
        std::strncpy(info.szTypeName, description.type_name.c_str(), sizeof info.szTypeName - 1);
    if (uFlags & SHGFI_ICON)
    {
        icons::IconPicture picture;
        int size = icons::icon_size();
        // Half the large size, but at least 16: a large size of 48 gives 24, while 24 would give
        // 12 and is raised to 16.
        if (uFlags & SHGFI_SMALLICON)
            size = size / 2 < 16 ? 16 : size / 2;
        // Without a picture hIcon stays NULL and the call still succeeds with the texts.
        if (shell::load_first_icon(description.icon_names, size, &picture))
            info.hIcon = icons::create_icon(picture);
    }
    // Only within the size the caller gave: older callers pass the 32-bit structure's size.
    size_t n = cbFileInfo < sizeof info ? cbFileInfo : sizeof info;
    std::memcpy(psfi, &info, n);
    return 1;
}

extern "C" DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo,
                                           UINT uFlags)
{
    return platform::common::without_exceptions(
        [&] { return get_file_info(pszPath, dwFileAttributes, psfi, cbFileInfo, uFlags); },
        [&](bool) { return DWORD_PTR(0); });
}

static UINT extract_icons(LPCSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons)
{
    if (!lpszFile || nIcons == 0 || (!phiconLarge && !phiconSmall))
        return 0;
    std::string file = native_path(lpszFile);
    icons::IconPicture picture;
    struct stat st;
    bool found = false;
    // Anything that exists at the path is decided here alone: a folder, or an index other than 0,
    // gives no icon and is not tried as a theme name.
    if (stat(file.c_str(), &st) == 0)
        found = S_ISREG(st.st_mode) && nIconIndex == 0 && icons::load_image_file(file, icons::icon_size(), &picture);
    else if (std::strchr(lpszFile, '/') == nullptr && std::strchr(lpszFile, '\\') == nullptr &&
             std::strchr(lpszFile, ':') == nullptr)
        found = icons::load_theme_icon(lpszFile, icons::icon_size(), &picture); // a theme name; index ignored
    if (!found)
        return 0;
    // Each pointer gets an icon of its own, to be destroyed separately. Only the first element of
    // either array is written, whatever nIcons says.
    if (phiconLarge)
        *phiconLarge = icons::create_icon(picture);
    if (phiconSmall)
        *phiconSmall = icons::create_icon(picture);
    return 1;
}

extern "C" UINT WINAPI ExtractIconExA(LPCSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall,
                                      UINT nIcons)
{
    return platform::common::without_exceptions(
        [&] { return extract_icons(lpszFile, nIconIndex, phiconLarge, phiconSmall, nIcons); },
        [&](bool) { return UINT(0); });
}

namespace
{
// COM has no other effect here than its per-thread balance and model.
thread_local int t_com_count = 0;
// Meaningful only while t_com_count is above 0.
thread_local DWORD t_com_model = 0;
} // namespace

extern "C" HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved)
        return E_INVALIDARG;
    // Only the apartment bit counts as the model, so calls that differ in other flags agree with
    // each other.
    DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (t_com_count > 0 && model != t_com_model)
        return RPC_E_CHANGED_MODE;
    // S_OK and S_FALSE both raise the count and each needs a CoUninitialize; RPC_E_CHANGED_MODE
    // has left it alone and needs none.
    t_com_model = model;
    return t_com_count++ == 0 ? S_OK : S_FALSE;
}

extern "C" void WINAPI CoUninitialize(void)
{
    // Surplus calls are ignored, so the count stays at 0 or above. Back at 0, the thread may
    // choose another model.
    if (t_com_count > 0)
        --t_com_count;
}
