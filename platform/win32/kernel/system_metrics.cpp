// GetSystemMetrics: the screen size from the X server's default screen, fixed values for the icon sizes.
#include "win32/kernel/x11/query_connection.h"

#include <windows.h>

#include <X11/Xlib.h>

namespace
{
// Without a display the system still starts (its settings dialog falls back, its engine fails cleanly later);
// a common screen size keeps the figures derived from it sane.
constexpr int kFallbackScreenWidth = 1024;
constexpr int kFallbackScreenHeight = 768;
// The large-icon size of a standard Windows desktop at 96 dots per inch.
constexpr int kIconSize = 32;
} // namespace

extern "C" int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        Display* display = platform::win32::x11::query_display();
        if (display == nullptr)
            return nIndex == SM_CXSCREEN ? kFallbackScreenWidth : kFallbackScreenHeight;
        int screen = DefaultScreen(display);
        return nIndex == SM_CXSCREEN ? DisplayWidth(display, screen) : DisplayHeight(display, screen);
    }
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    default:
        // Unknown indices answer 0, as on Windows, without touching the last error.
        return 0;
    }
}
