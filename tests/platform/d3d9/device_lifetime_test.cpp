// Lifetimes: resources and holds that outlive the engine's release of the device, windows destroyed under it.
#include "bare_window.h"
#include "d3d9/device_bridge.h"
#include "support/d3d9_fixture.h"

#include <thread>
#include <vector>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace zmvo_test;

// After the engine releases device and Direct3D object, the resources still alive (textures, buffers) and the
// released device itself take calls safely; the last resource release frees everything.
TEST(DeviceLifetime, ResourcesOutliveTheDevice)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(32, 32));
    IDirect3DDevice9* device = w.device();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(288, 0, 0x152, D3DPOOL_DEFAULT, &vb, nullptr));
    device->SetTexture(0, texture);
    device->SetStreamSource(0, vb, 0, 36);
    w.close(); // device and Direct3D object released, in the engine's order
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    static_cast<uint32_t*>(locked.pBits)[15] = 0xFFFFFFFF;
    EXPECT_EQ(D3D_OK, texture->UnlockRect(0));
    void* data = nullptr;
    EXPECT_EQ(D3D_OK, vb->Lock(0, 0, &data, D3DLOCK_DISCARD));
    EXPECT_EQ(D3D_OK, vb->Unlock());
    // The light manager's destructor switches its lights off on the released device.
    EXPECT_EQ(D3D_OK, device->LightEnable(1, FALSE));
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
    EXPECT_EQ(0u, texture->Release());
    EXPECT_EQ(0u, vb->Release());
}

// Released from another thread (process exit on the main thread), resources of a released device are harmless.
TEST(DeviceLifetime, ResourceReleasedOnAnotherThread)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(32, 32));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, w.device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    w.close();
    ULONG left = 1;
    std::thread([&] { left = texture->Release(); }).join();
    EXPECT_EQ(0u, left);
}

// A window destroyed under the device (a preview host closing) makes Present a no-op, never a crash; the device
// still releases cleanly.
TEST(DeviceLifetime, WindowDestroyedUnderTheDevice)
{
    BareWindow b;
    ASSERT_EQ(D3D_OK, b.open(64, 48, TRUE, 320, 240));
    b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(D3D_OK, b.device->Present(nullptr, nullptr, nullptr, nullptr));
    XDestroyWindow(b.display, b.window);
    XSync(b.display, False);
    b.window = 0;
    for (int i = 0; i < 3; ++i)
    {
        b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        b.device->BeginScene();
        b.device->EndScene();
        EXPECT_EQ(D3D_OK, b.device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(0u, b.device->Release());
    b.device = nullptr;
}

// A hold (a D3DX object's) keeps the device object past the engine's last Release without keeping its GL context:
// the context goes, calls stay harmless, and the object (seen through the Direct3D object it references) lives
// until the hold is given back.
TEST(DeviceLifetime, AHeldDeviceOutlivesTheEnginesLastRelease)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(32, 32));
    IDirect3DDevice9* device = w.device();
    IDirect3D9* d3d = w.d3d();
    d3d->AddRef(); // ours, to watch the device's reference on it
    platform::d3d9::hold_device(device);
    device->AddRef();
    EXPECT_EQ(1u, device->Release()) << "the hold is not counted";
    w.close(); // the engine's last Release of the device, then of the Direct3D object

    EXPECT_EQ(3u, d3d->AddRef()) << "ours and the held device's";
    d3d->Release();
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    EXPECT_FALSE(platform::d3d9::read_back_buffer(device, pixels, width, height)) << "the GL context is gone";
    EXPECT_EQ(D3D_OK, device->SetRenderState(D3DRS_AMBIENT, 0xFF808080));
    EXPECT_EQ(D3D_OK, device->LightEnable(0, TRUE));
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    const float triangle[9] = {0, 0, 0.5f, 1, 0, 0.5f, 0, 1, 0.5f};
    EXPECT_EQ(D3D_OK, platform::d3d9::draw_user_primitives(device, D3DFVF_XYZ, D3DPT_TRIANGLELIST, 1, triangle, 12,
                                                           nullptr, 3, false));

    platform::d3d9::release_device(device); // the device object goes, and its reference with it
    EXPECT_EQ(2u, d3d->AddRef());
    d3d->Release();
    EXPECT_EQ(0u, d3d->Release());
}
