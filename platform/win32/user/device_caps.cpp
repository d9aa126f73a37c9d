// Screen device contexts and the screen's capabilities; the timer.
#include "win32/kernel/last_error.h"
#include "win32/user/backend.h"
#include "win32/user/window_table.h"

#include <atomic>
#include <ctime>

using namespace platform::win32;
using namespace platform::win32::user;

namespace
{
// Window and screen DCs answer only capability queries; they come from a range of their own so that they never
// name a GDI memory DC. Values are never reused.
const uintptr_t kFirstWindowDc = 0x7E000000u;
std::atomic<uintptr_t> next_window_dc{kFirstWindowDc};

bool is_window_dc(HDC hdc)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(hdc);
    return value >= kFirstWindowDc && value < next_window_dc.load();
}
} // namespace

extern "C" HDC WINAPI GetDC(HWND hwnd)
{
    if (hwnd && !find_window(hwnd))
        return fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    return reinterpret_cast<HDC>(next_window_dc++);
}

extern "C" int WINAPI ReleaseDC(HWND, HDC hdc)
{
    return is_window_dc(hdc) ? 1 : 0;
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
