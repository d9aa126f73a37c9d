// The Direct3D object: SDK version, display mode, capabilities and their override, device creation failures.
#include "d3d9/caps.h"
#include "support/d3d9_fixture.h"

#include <cstring>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Only SDK version 31 gives a Direct3D object.
TEST(Direct3D, CreateChecksSdkVersion)
{
    EXPECT_EQ(nullptr, Direct3DCreate9(30));
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(0u, d3d->Release());
}

// The display mode is the X screen's size in X8R8G8B8; other adapters are refused.
TEST(Direct3D, AdapterDisplayMode)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(D3D_OK, d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    EXPECT_EQ((UINT)DisplayWidth(display, DefaultScreen(display)), mode.Width);
    EXPECT_EQ((UINT)DisplayHeight(display, DefaultScreen(display)), mode.Height);
    XCloseDisplay(display);
    EXPECT_EQ(D3DFMT_X8R8G8B8, mode.Format);
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->GetAdapterDisplayMode(1, &mode));
    d3d->Release();
}

// Capabilities: the four fields the engine reads, and a test override that reaches its other roads.
TEST(Direct3D, CapsAndTheirOverride)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DCAPS9 caps;
    std::memset(&caps, 0xCD, sizeof caps);
    ASSERT_EQ(D3D_OK, d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
    EXPECT_NE(0u, caps.VertexProcessingCaps);
    EXPECT_EQ(256u, caps.MaxVertexShaderConst);
    EXPECT_EQ(D3DVS_VERSION(2, 0), caps.VertexShaderVersion);
    EXPECT_EQ(0xFFFF0200u, caps.PixelShaderVersion);
    EXPECT_EQ(8u, caps.MaxActiveLights);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(0u, caps.MaxVolumeExtent) << "fields not reported are zero";

    platform::d3d9::CapsOverride low;
    low.vertex_processing_caps = 0;
    low.vertex_shader_version = D3DVS_VERSION(1, 0);
    low.pixel_shader_version = D3DPS_VERSION(1, 0);
    platform::d3d9::set_caps_override(low);
    d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    platform::d3d9::clear_caps_override();
    EXPECT_EQ(0u, caps.VertexProcessingCaps);
    EXPECT_EQ(0xFFFE0100u, caps.VertexShaderVersion);
    EXPECT_EQ(0xFFFF0100u, caps.PixelShaderVersion);
    EXPECT_EQ(256u, caps.MaxVertexShaderConst) << "fields without an override keep their value";
    d3d->Release();
}

// A window that does not exist gives D3DERR_NOTAVAILABLE and a NULL device, without an X error ending us.
TEST(Direct3D, CreateDeviceOnMissingWindowFails)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d->CreateDevice(0, D3DDEVTYPE_HAL, (HWND)(uintptr_t)0x1fffff0,
                                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_EQ(nullptr, device);
    d3d->Release();
}
