// The device on windows of the window layer, as the engine makes them: a full-screen pop-up, and a child of a
// preview host that the host destroys under the device.
#include "support/d3d9_fixture.h"
#include "win32/user/window_bridge.h"

#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace zmvo_test;

namespace
{

HINSTANCE instance()
{
    return reinterpret_cast<HINSTANCE>(0x400000);
}

struct LayerWindows : ::testing::Test
{
    void SetUp() override
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance();
        wc.lpszClassName = "zmvoDeviceTestClass";
        ASSERT_NE(0, RegisterClassExA(&wc));
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, d3d);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(D3D_OK, d3d->GetAdapterDisplayMode(0, &mode));
        screen_width = mode.Width;
        screen_height = mode.Height;
    }

    void TearDown() override
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        for (HWND w : {child, host})
            if (w && IsWindow(w))
                DestroyWindow(w);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        UnregisterClassA("zmvoDeviceTestClass", instance());
    }

    HRESULT create_device(HWND window, BOOL windowed)
    {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = screen_width;
        pp.BackBufferHeight = screen_height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = windowed ? nullptr : window;
        pp.Windowed = windowed;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
    }

    // The colour the X server shows at (x, y) of the window.
    uint32_t shown(HWND window, int x, int y)
    {
        Display* display = XOpenDisplay(nullptr);
        XSync(display, False);
        XImage* image =
            XGetImage(display, (Window)platform::win32::x_window_of(window), x, y, 1, 1, AllPlanes, ZPixmap);
        uint32_t value = image ? (uint32_t)(XGetPixel(image, 0, 0) & 0xFFFFFF) : 0xDEADBEEF;
        if (image)
            XDestroyImage(image);
        XCloseDisplay(display);
        return value;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND host = nullptr, child = nullptr;
    UINT screen_width = 0, screen_height = 0;
};

} // namespace

// Full screen: the engine's 640 x 480 pop-up is made to cover the screen and shows the whole back buffer.
TEST_F(LayerWindows, FullScreenPopupShowsTheBackBuffer)
{
    host = CreateWindowExA(0, "zmvoDeviceTestClass", "render", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                           instance(), nullptr);
    ASSERT_NE(nullptr, host);
    ASSERT_EQ(D3D_OK, create_device(host, FALSE));
    D3DRECT corner{(LONG)screen_width - 10, (LONG)screen_height - 10, (LONG)screen_width, (LONG)screen_height};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFF00, 1.0f, 0);
    ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0x0000FFu, shown(host, 5, 5));
    EXPECT_EQ(0xFFFF00u, shown(host, (int)screen_width - 3, (int)screen_height - 3));
}

// Preview: a small child window gets the screen-sized back buffer scaled; when the host destroys the windows,
// Present goes on harmlessly and the device releases cleanly.
TEST_F(LayerWindows, PreviewChildScaledThenDestroyedByItsHost)
{
    host = CreateWindowExA(0, "zmvoDeviceTestClass", "host", WS_POPUP | WS_VISIBLE, 50, 50, 200, 150, nullptr, nullptr,
                           instance(), nullptr);
    ASSERT_NE(nullptr, host);
    child = CreateWindowExA(0, "zmvoDeviceTestClass", "preview", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, host, nullptr,
                            instance(), nullptr);
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(D3D_OK, create_device(child, TRUE));
    D3DRECT right{(LONG)screen_width / 2, 0, (LONG)screen_width, (LONG)screen_height};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0xFF0000u, shown(child, 20, 60));
    EXPECT_EQ(0x00FF00u, shown(child, 140, 60));
    DestroyWindow(host);
    host = child = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(0u, device->Release());
    device = nullptr;
}
