// Device creation: software vertex processing, a back buffer scaled into a smaller window, full screen.
#include "bare_window.h"
#include "d3d9/device_bridge.h"
#include "support/d3d9_fixture.h"

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace zmvo_test;

// Software vertex processing gives the same device and the same pixels.
TEST(DeviceCreation, SoftwareVertexProcessingDraws)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(32, 32, D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    w.device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    w.read();
    EXPECT_TRUE(near_rgb(w.rgb(5, 5), Rgb{0x10, 0x20, 0x30}, 0));
}

// Present scales the screen-sized back buffer into a smaller window.
TEST(DeviceCreation, PresentScalesIntoSmallerWindow)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(40, 30, D3DCREATE_HARDWARE_VERTEXPROCESSING, 160, 120));
    IDirect3DDevice9* device = w.device();
    EXPECT_EQ(160u, platform::d3d9::back_buffer_width(device));
    D3DRECT left{0, 0, 80, 120};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    XSync(display, False);
    XImage* image = XGetImage(display, (Window)w.x_window(), 0, 0, 40, 30, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    unsigned long l = XGetPixel(image, 5, 15), r = XGetPixel(image, 35, 15);
    XDestroyImage(image);
    XCloseDisplay(display);
    EXPECT_EQ(0xFF0000u, l & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, r & 0xFFFFFF);
}

// Full screen: the device window is made to cover the whole screen; the display mode stays.
TEST(DeviceCreation, FullScreenCoversTheScreen)
{
    BareWindow b;
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, probe);
    UINT sw = (UINT)DisplayWidth(probe, DefaultScreen(probe)), sh = (UINT)DisplayHeight(probe, DefaultScreen(probe));
    XCloseDisplay(probe);
    ASSERT_EQ(D3D_OK, b.open(64, 48, FALSE, sw, sh));
    b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    b.device->Present(nullptr, nullptr, nullptr, nullptr);
    XSync(b.display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(b.display, b.window, &attributes);
    EXPECT_EQ(0, attributes.x);
    EXPECT_EQ(0, attributes.y);
    EXPECT_EQ((int)sw, attributes.width);
    EXPECT_EQ((int)sh, attributes.height);
    XImage* image = XGetImage(b.display, b.window, (int)sw - 2, (int)sh - 2, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0x00FF00u, XGetPixel(image, 0, 0) & 0xFFFFFF) << "the whole screen shows the back buffer";
    XDestroyImage(image);
}
