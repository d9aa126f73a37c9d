// GetSystemMetrics: the screen size from the X server's default screen, asked on the layer's one shared query
// connection (the window module's, opened on first need after XInitThreads); the icon size the icon module
// makes its icons at, so that the system's icon cells and the icons it is given agree.
#include "win32/shell/icon_table.h"
#include "win32/user/backend.h"
#include <windows.h>

namespace
{
// Without a display the system still starts (its settings dialog and engine fail cleanly later); a common
// screen size keeps the figures derived from it sane.
constexpr int kFallbackScreenWidth = 1024;
constexpr int kFallbackScreenHeight = 768;
} // namespace

extern "C" int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int width = 0;
        int height = 0;
        if (!platform::win32::user::x11::screen_size(&width, &height) || width <= 0 || height <= 0)
            return nIndex == SM_CXSCREEN ? kFallbackScreenWidth : kFallbackScreenHeight;
        return nIndex == SM_CXSCREEN ? width : height;
    }
    case SM_CXICON:
    case SM_CYICON:
        return platform::win32::icons::icon_size();
    default:
        // Unknown indices answer 0, as on Windows, without touching the last error.
        return 0;
    }
}
