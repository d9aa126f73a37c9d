// The device on windows of the window layer, as the engine makes them: a full-screen pop-up, and a child of a
// preview host that the host destroys under the device.
#include "d3d9/device_bridge.h"
#include "support/d3d9_fixture.h"
#include "win32/user/window_bridge.h"

#include <chrono>
#include <thread>
#include <vector>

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

    // A full-screen pop-up as the engine makes it, with its device.
    void full_screen()
    {
        host = CreateWindowExA(0, "zmvoDeviceTestClass", "render", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, instance(), nullptr);
        ASSERT_NE(nullptr, host);
        ASSERT_EQ(D3D_OK, create_device(host, FALSE));
    }

    // A pretransformed rectangle of one colour at depth z.
    void rectangle(float x1, float y1, float x2, float y2, float z, D3DCOLOR colour)
    {
        struct Vertex
        {
            float x, y, z, rhw;
            D3DCOLOR colour;
        };
        const Vertex v[4] = {
            {x1, y1, z, 1, colour}, {x2, y1, z, 1, colour}, {x1, y2, z, 1, colour}, {x2, y2, z, 1, colour}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)));
    }

    // The back buffer's colour at (x, y), without alpha.
    uint32_t back(int x, int y)
    {
        std::vector<uint32_t> argb;
        UINT w = 0, h = 0;
        if (!platform::d3d9::read_back_buffer(device, argb, w, h) || x >= (int)w || y >= (int)h)
            return 0xDEADBEEF;
        return argb[(size_t)y * w + (size_t)x] & 0xFFFFFF;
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

// Full screen, the depth buffer works as it does off screen (a far rectangle drawn last stays behind a near one), and
// the back buffer keeps its picture after Present, on screen and for read-back alike, frame after frame.
TEST_F(LayerWindows, FullScreenDepthAndPictureAcrossPresents)
{
    ASSERT_NO_FATAL_FAILURE(full_screen());
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const float w = (float)screen_width, h = (float)screen_height;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        // Near on the left half, then far over everything: the right half and the left only where nothing was near.
        const D3DCOLOR near_colour = frame % 2 ? 0xFFFF0000 : 0xFF0000FF;
        ASSERT_NO_FATAL_FAILURE(rectangle(0, 0, w / 2, h, 0.25f, near_colour));
        ASSERT_NO_FATAL_FAILURE(rectangle(0, 0, w, h, 0.75f, 0xFF00FF00));
        device->EndScene();
        ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(near_colour & 0xFFFFFF, shown(host, 10, 10));
        EXPECT_EQ(0x00FF00u, shown(host, (int)screen_width - 10, 10));
        EXPECT_EQ(near_colour & 0xFFFFFF, back(10, (int)screen_height - 10));
        EXPECT_EQ(0x00FF00u, back((int)screen_width - 10, (int)screen_height - 10));
    }
}

// A full-screen window made smaller under the device gets the whole back buffer scaled into it from then on (the
// frame drawn while the window changed may be lost, as in a mode change); a window destroyed under the device
// leaves Present harmless.
TEST_F(LayerWindows, FullScreenWindowResizedThenDestroyedUnderTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(full_screen());
    D3DRECT right{(LONG)screen_width / 2, 0, (LONG)screen_width, (LONG)screen_height};
    auto draw = [&](D3DCOLOR left_colour, D3DCOLOR right_colour) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, left_colour, 1.0f, 0);
        device->Clear(1, &right, D3DCLEAR_TARGET, right_colour, 1.0f, 0);
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    ASSERT_EQ(D3D_OK, draw(0xFFFF0000, 0xFF00FF00));
    ASSERT_TRUE(MoveWindow(host, 0, 0, 200, 100, TRUE));
    // The device hears of the new size through its own connection: draw until the scaled picture shows.
    bool scaled = false;
    for (int i = 0; i < 200 && !scaled; ++i)
    {
        ASSERT_EQ(D3D_OK, draw(0xFFFF0000, 0xFF00FF00));
        scaled = shown(host, 20, 50) == 0xFF0000u && shown(host, 180, 50) == 0x00FF00u;
        if (!scaled)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(scaled) << "left " << std::hex << shown(host, 20, 50) << ", right " << shown(host, 180, 50);
    // The back buffer keeps its full size and its picture across Present.
    ASSERT_EQ(D3D_OK, draw(0xFFFF0000, 0xFF0000FF));
    EXPECT_EQ(0xFF0000u, back(10, 10));
    EXPECT_EQ(0x0000FFu, back((int)screen_width - 10, (int)screen_height - 10));
    EXPECT_EQ(0x0000FFu, shown(host, 180, 50));

    DestroyWindow(host);
    host = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(0u, device->Release());
    device = nullptr;
}
