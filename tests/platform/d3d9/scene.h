// A device on a small window with a pixel-exact orthographic camera, and quads drawn through a vertex buffer.
#pragma once

#include "support/d3d9_fixture.h"

#include <cmath>

namespace zmvo_test
{

class DeviceScene : public ::testing::Test
{
  protected:
    static constexpr UINT kSize = 128;

    void SetUp() override
    {
        ASSERT_TRUE(window.open(kSize, kSize));
        device = window.device();
        ASSERT_EQ(D3D_OK,
                  device->CreateVertexBuffer(16 * sizeof(Vertex152), 0, 0x152, D3DPOOL_DEFAULT, &buffer, nullptr));
        D3DMATRIX projection = ortho_pixels((float)kSize, (float)kSize);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }

    void TearDown() override
    {
        if (texture)
            texture->Release();
        if (buffer)
            buffer->Release();
        window.close();
    }

    // Screen pixel (column, row) of a view-space point on this camera: x + size/2, size/2 - y.
    static UINT column(float x)
    {
        return (UINT)(x + kSize / 2);
    }
    static UINT row(float y)
    {
        return (UINT)(kSize / 2 - y);
    }

    // A quad from (x0, y0) to (x1, y1) in view pixels (y up) at depth z, normal towards the camera, clockwise on
    // screen (Direct3D's front face), uv (u0, v0) at the top-left corner to (u1, v1) at the bottom-right.
    void quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1)
    {
        Vertex152 v[4] = {
            {x0, y1, z, 0, 0, -1, colour, u0, v0},
            {x1, y1, z, 0, 0, -1, colour, u1, v0},
            {x0, y0, z, 0, 0, -1, colour, u0, v1},
            {x1, y0, z, 0, 0, -1, colour, u1, v1},
        };
        draw(v, 4, D3DPT_TRIANGLESTRIP, 2);
    }

    void draw(const Vertex152* v, UINT count, D3DPRIMITIVETYPE type, UINT primitives)
    {
        void* data = nullptr;
        ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_DISCARD));
        std::memcpy(data, v, count * sizeof(Vertex152));
        ASSERT_EQ(D3D_OK, buffer->Unlock());
        device->SetFVF(0x152);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex152));
        ASSERT_EQ(D3D_OK, device->BeginScene());
        EXPECT_EQ(D3D_OK, device->DrawPrimitive(type, 0, primitives));
        ASSERT_EQ(D3D_OK, device->EndScene());
    }

    // A texture of the given texels (0xAARRGGBB, top row first).
    void make_texture(UINT w, UINT h, const uint32_t* texels, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        ASSERT_EQ(D3D_OK, device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
        for (UINT y = 0; y < h; ++y)
            std::memcpy((uint8_t*)locked.pBits + y * locked.Pitch, texels + y * w, w * 4);
        ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
        device->SetTexture(0, texture);
    }

    void unlit()
    {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    D3D9Window window;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

} // namespace zmvo_test
