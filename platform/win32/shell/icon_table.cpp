// The icon table: icons as pictures of the layer, LoadIconA's shared stock icon, DestroyIcon.
#include "win32/shell/icon_table.h"

#include "common/handle_table.h"
#include "win32/kernel/last_error.h"
#include "win32/registry/registry.h"
#include "win32/shell/icon_theme.h"

#include <cstdlib>
#include <optional>

namespace platform::win32::icons
{
namespace
{

using PictureTable = common::HandleTable<HICON, IconPicture>;

struct IconTable
{
    PictureTable icons{common::kIcons};
    uintptr_t stock_application = 0; // the shared stock icon once made; guarded by the pictures' lock
};

// Made on first use and never destroyed: the desktop destroys icons from exit-time destructors.
IconTable& table()
{
    static IconTable* t = new IconTable;
    return *t;
}

IconPicture fit_to_size(const IconPicture& picture, int size)
{
    if (picture.size == size)
        return picture;
    IconPicture out;
    out.size = size;
    out.argb.resize(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.argb[size_t(y) * size + x] =
                picture.argb[size_t(y * picture.size / size) * picture.size + x * picture.size / size];
    return out;
}

HICON insert(IconPicture picture)
{
    HICON made = table().icons.add(std::move(picture));
    if (!made)
        return fail(ERROR_NOT_ENOUGH_MEMORY, HICON(nullptr));
    return made;
}

} // namespace

int icon_size()
{
    // Read once: the registry does not change during a run, and the atlases and the list view must agree.
    static const int size = [] {
        std::string text;
        if (registry::read_text(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", "Shell Icon Size", &text))
        {
            int n = std::atoi(text.c_str());
            if (n >= 16 && n <= 256)
                return n;
        }
        return 32;
    }();
    return size;
}

HICON create_icon(const IconPicture& picture)
{
    if (picture.size <= 0 || picture.argb.size() != size_t(picture.size) * picture.size)
        return fail(ERROR_INVALID_PARAMETER, HICON(nullptr));
    return insert(fit_to_size(picture, icon_size()));
}

bool read_icon(HICON icon, IconPicture* out)
{
    std::optional<IconPicture> picture = table().icons.copy(icon);
    if (!picture)
        return false;
    *out = std::move(*picture);
    return true;
}

HICON stock_application_icon()
{
    IconTable& t = table();
    {
        auto guard = t.icons.lock();
        if (t.stock_application)
            return reinterpret_cast<HICON>(t.stock_application);
    }
    int size = icon_size();
    IconPicture picture;
    if (!load_theme_icon("application-x-executable", size, &picture))
        picture = builtin_application_picture(size);
    HICON made = insert(std::move(picture));
    auto guard = t.icons.lock();
    if (!t.stock_application)
        t.stock_application = reinterpret_cast<uintptr_t>(made);
    // A racing first call made a second picture; it stays unused, the shared one wins.
    return reinterpret_cast<HICON>(t.stock_application);
}

bool destroy_icon(HICON icon)
{
    IconTable& t = table();
    auto guard = t.icons.lock();
    uintptr_t value = reinterpret_cast<uintptr_t>(icon);
    if (value != 0 && value == t.stock_application)
        return true; // shared: survives every DestroyIcon
    return t.icons.remove_locked(icon);
}

} // namespace platform::win32::icons

using namespace platform::win32;

extern "C" HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // Only the system's stock application icon exists; the program carries no icon resources.
    if (hInstance == nullptr && IS_INTRESOURCE(lpIconName) && LOWORD(reinterpret_cast<uintptr_t>(lpIconName)) == 32512)
        return icons::stock_application_icon();
    return fail(ERROR_RESOURCE_NAME_NOT_FOUND, HICON(nullptr));
}

extern "C" BOOL WINAPI DestroyIcon(HICON hIcon)
{
    if (!icons::destroy_icon(hIcon))
        return fail(ERROR_INVALID_CURSOR_HANDLE, FALSE);
    return TRUE;
}
