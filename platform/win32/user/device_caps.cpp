// Screen device contexts and the screen's capabilities; the timer.
#include "common/handle_table.h"
#include "win32/kernel/last_error.h"
#include "win32/user/backend.h"
#include "win32/user/window_table.h"

#include <ctime>

using namespace platform::win32;
using namespace platform::win32::user;

namespace
{
// Window and screen DCs answer only capability queries; they come from a range of their own so that they never
// name a GDI memory DC. Each record is the window the DC was got for (NULL: the screen).
using WindowDcTable = platform::common::HandleTable<HDC, HWND>;

// Made on first use and never destroyed: exit-time destructors may still release DCs.
WindowDcTable& window_dcs()
{
    static WindowDcTable* dcs = new WindowDcTable(platform::common::kWindowDcs);
    return *dcs;
}
} // namespace

extern "C" HDC WINAPI GetDC(HWND hwnd)
{
    if (hwnd && !find_window(hwnd))
        return fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    HDC dc = window_dcs().add(hwnd);
    if (!dc)
        return fail(ERROR_NOT_ENOUGH_MEMORY, HDC(nullptr));
    return dc;
}

extern "C" int WINAPI ReleaseDC(HWND, HDC hdc)
{
    return window_dcs().remove(hdc) ? 1 : 0;
}

extern "C" int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    if (!hdc)
        return fail(ERROR_INVALID_HANDLE, 0);
    // Every DC, memory DCs included, reports the screen's values.
    int width = 0, height = 0;
    switch (index)
    {
    case BITSPIXEL:
        return x11::bits_per_pixel();
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return x11::dots_per_inch();
    case HORZRES:
        return x11::screen_size(&width, &height) ? width : 0;
    case VERTRES:
        return x11::screen_size(&width, &height) ? height : 0;
    default:
        return 0;
    }
}

extern "C" DWORD WINAPI timeGetTime(void)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long ms =
        static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
    return static_cast<DWORD>(ms);
}
