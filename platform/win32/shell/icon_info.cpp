// GetIconInfo: an icon's picture as the two bitmaps Windows hands out, a colour bitmap of the display's depth
// (black where transparent) and a monochrome mask (set where transparent). Soft theme edges become hard at half
// alpha, which is what the atlases' colour key can show.
#include "win32/gdi/gdi_objects.h"
#include "win32/kernel/last_error.h"
#include "win32/shell/icon_table.h"

using namespace platform::win32;

extern "C" BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    icons::IconPicture picture;
    if (!icons::read_icon(hIcon, &picture))
        return fail(ERROR_INVALID_CURSOR_HANDLE, FALSE);
    if (!piconinfo)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    int size = picture.size;
    HBITMAP colour = gdi::create_device_bitmap(size, size, gdi::display_bits_per_pixel());
    HBITMAP mask = gdi::create_device_bitmap(size, size, 1);
    if (!colour || !mask)
    {
        PreservedLastError keep;
        if (colour)
            DeleteObject(colour);
        if (mask)
            DeleteObject(mask);
        return FALSE;
    }
    {
        auto guard = gdi::lock_table();
        gdi::Bitmap* c = gdi::find_bitmap(colour);
        gdi::Bitmap* m = gdi::find_bitmap(mask);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint32_t argb = picture.argb[size_t(y) * size + x];
                bool opaque = (argb >> 24) >= icons::kOpaqueAlpha;
                COLORREF rgb = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
                gdi::write_raw(*c, x, y, opaque ? gdi::raw_from_colorref(c->format, rgb) : 0);
                gdi::write_raw(*m, x, y, opaque ? 0 : 1);
            }
    }
    piconinfo->fIcon = TRUE;
    piconinfo->xHotspot = DWORD(size / 2);
    piconinfo->yHotspot = DWORD(size / 2);
    piconinfo->hbmMask = mask;
    piconinfo->hbmColor = colour;
    return TRUE;
}
