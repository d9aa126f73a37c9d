// The device's shadow state and draws on a small scene: defaults, round trips, buffers, user and screen geometry.
#include "d3d9/device_bridge.h"
#include "scene.h"

#include <cstring>

using namespace zmvo_test;

using DeviceState = DeviceScene;

// Render states start at Direct3D's defaults (the engine relies on several in its first frame).
TEST_F(DeviceState, RenderStateDefaults)
{
    // A fresh device: the scene set-up changed CULLMODE.
    window.close();
    ASSERT_TRUE(window.open(32, 32));
    device = window.device();
    const struct
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    };
    for (const auto& d : defaults)
    {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(D3D_OK, device->GetRenderState(d.state, &value));
        EXPECT_EQ(d.value, value) << "render state " << d.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ((DWORD)D3DTOP_MODULATE, value);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ((DWORD)D3DTOP_SELECTARG1, value);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ((DWORD)D3DTOP_DISABLE, value);
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &value);
    EXPECT_EQ((DWORD)D3DTA_CURRENT, value);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ((DWORD)D3DTADDRESS_WRAP, value);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ((DWORD)D3DTEXF_POINT, value);
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ((DWORD)D3DTEXF_NONE, value);
}

// Get returns bit for bit what Set stored: transforms (identity before any set) and states.
TEST_F(DeviceState, RoundTrips)
{
    D3DMATRIX m;
    ASSERT_EQ(D3D_OK, device->GetTransform(D3DTS_WORLD, &m));
    D3DMATRIX id = identity_matrix();
    EXPECT_EQ(0, std::memcmp(&m, &id, sizeof m));
    D3DMATRIX odd;
    for (int i = 0; i < 16; ++i)
        (&odd._11)[i] = 1.0f / (float)(i + 3) - 0.1f * (float)i;
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
    {
        device->SetTransform(t, &odd);
        D3DMATRIX back;
        device->GetTransform(t, &back);
        EXPECT_EQ(0, std::memcmp(&odd, &back, sizeof odd));
        odd._11 += 1.0f;
    }
    device->SetRenderState(D3DRS_AMBIENT, 0xFF0C0C0C);
    DWORD value = 0;
    device->GetRenderState(D3DRS_AMBIENT, &value);
    EXPECT_EQ(0xFF0C0C0Cu, value);
    DWORD fvf = 0;
    device->SetFVF(0x1116);
    device->GetFVF(&fvf);
    EXPECT_EQ(0x1116u, fvf);
}

// BeginScene inside a scene and EndScene outside one are refused.
TEST_F(DeviceState, SceneBrackets)
{
    EXPECT_EQ(D3DERR_INVALIDCALL, device->EndScene());
    EXPECT_EQ(D3D_OK, device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->BeginScene());
    EXPECT_EQ(D3D_OK, device->EndScene());
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

// Enabling a light never set installs the default: white directional along +z, no ambient or specular.
TEST_F(DeviceState, DefaultLight)
{
    EXPECT_EQ(D3D_OK, device->LightEnable(3, TRUE));
    D3DLIGHT9 light{};
    ASSERT_EQ(D3D_OK, device->GetLight(3, &light));
    EXPECT_EQ(D3DLIGHT_DIRECTIONAL, light.Type);
    EXPECT_EQ(1.0f, light.Diffuse.r);
    EXPECT_EQ(0.0f, light.Diffuse.a);
    EXPECT_EQ(0.0f, light.Ambient.r);
    EXPECT_EQ(0.0f, light.Specular.g);
    EXPECT_EQ(1.0f, light.Direction.z);
    BOOL enabled = FALSE;
    device->GetLightEnable(3, &enabled);
    EXPECT_NE(FALSE, enabled);
}

// A DISCARD lock still hands out the buffer's contents; draws issued before a lock read the old contents.
TEST_F(DeviceState, VertexBufferLocksKeepContentsAndOrder)
{
    unlit();
    Vertex152 v[4] = {{-40, 10, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},
                      {-20, 10, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},
                      {-40, -10, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},
                      {-20, -10, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0}};
    draw(v, 4, D3DPT_TRIANGLESTRIP, 2);
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_DISCARD));
    Vertex152* locked = static_cast<Vertex152*>(data);
    EXPECT_EQ(0xFFFF0000u, locked[2].diffuse);
    EXPECT_EQ(-40.0f, locked[2].x);
    // Rewrite only the positions and colours: move the quad right, make it green.
    for (int i = 0; i < 4; ++i)
    {
        locked[i].x += 60;
        locked[i].diffuse = 0xFF00FF00;
    }
    buffer->Unlock();
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-30), row(0)), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(30), row(0)), Rgb{0, 255, 0}, 0));
    // Draws past the end of the buffer are refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitive(D3DPT_TRIANGLELIST, 14, 1));
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(16 * sizeof(Vertex152), desc.Size);
    EXPECT_EQ(0x152u, desc.FVF);
}

// A new vertex buffer starts zeroed; locks outside it are refused.
TEST_F(DeviceState, NewVertexBufferIsZeroed)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(100 * 36, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x1116,
                                                 D3DPOOL_DEFAULT, &vb, nullptr));
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &data, 0));
    for (int i = 0; i < 3600; ++i)
        ASSERT_EQ(0, static_cast<uint8_t*>(data)[i]);
    vb->Unlock();
    EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(3000, 1000, &data, 0));
    EXPECT_EQ(0u, vb->Release());
}

// User-pointer draws go through the same pipeline and leave stream 0 unset.
TEST_F(DeviceState, DrawPrimitiveUp)
{
    unlit();
    Vertex152 v[3] = {{-20, 20, 0.5f, 0, 0, -1, 0xFF0000FF, 0, 0},
                      {20, 20, 0.5f, 0, 0, -1, 0xFF0000FF, 0, 0},
                      {-20, -20, 0.5f, 0, 0, -1, 0xFF0000FF, 0, 0}};
    device->SetFVF(0x152);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex152));
    device->BeginScene();
    EXPECT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex152)));
    device->EndScene();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-10), row(10)), Rgb{0, 0, 255}, 0));
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 1, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(nullptr, stream);
}

// The screen-space path of the sprite: a texture drawn at integer pixels lands texel for pixel, and the
// device's own state is untouched.
TEST_F(DeviceState, ScreenSpaceTexelsLandOnPixels)
{
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF};
    make_texture(2, 2, texels);
    using platform::d3d9::ScreenVertex;
    float x = 10, y = 20;
    ScreenVertex q[6] = {{x, y, 0xFFFFFFFF, 0, 0},     {x + 2, y, 0xFFFFFFFF, 1, 0},     {x, y + 2, 0xFFFFFFFF, 0, 1},
                         {x + 2, y, 0xFFFFFFFF, 1, 0}, {x + 2, y + 2, 0xFFFFFFFF, 1, 1}, {x, y + 2, 0xFFFFFFFF, 0, 1}};
    ASSERT_EQ(D3D_OK, platform::d3d9::draw_screen_triangles(device, texture, q, 6, false));
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(10, 20), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(11, 20), Rgb{0, 255, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(10, 21), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(11, 21), Rgb{0, 0, 0}, 0)) << "alpha 0 is dropped";
    EXPECT_TRUE(near_rgb(window.rgb(12, 20), Rgb{0, 0, 0}, 0));
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ((DWORD)D3DCULL_NONE, cull);
    // And a normal draw afterwards sees the device state again.
    unlit();
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-15), row(15)), Rgb{255, 0, 0}, 0));
}

// The box mesh's road: indexed user geometry of FVF XYZ | NORMAL with the device's state, and the device's FVF and
// stream left as they were.
TEST_F(DeviceState, IndexedUserGeometryKeepsDeviceStream)
{
    struct V
    {
        float x, y, z, nx, ny, nz;
    } v[4] = {
        {-20, 20, 0.5f, 0, 0, -1}, {20, 20, 0.5f, 0, 0, -1}, {-20, -20, 0.5f, 0, 0, -1}, {20, -20, 0.5f, 0, 0, -1}};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    D3DMATERIAL9 m{};
    m.Emissive = {0.0f, 0.5f, 1.0f, 1};
    device->SetMaterial(&m);
    device->SetFVF(0x152);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex152));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->BeginScene();
    EXPECT_EQ(D3D_OK, platform::d3d9::draw_user_primitives(device, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPT_TRIANGLELIST, 2, v,
                                                           sizeof(V), indices, 4, false));
    device->EndScene();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-10), row(10)), Rgb{0, 128, 255}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(10), row(-10)), Rgb{0, 128, 255}, 1));
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(0x152u, fvf);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(buffer, stream);
    if (stream)
        stream->Release();
}

// Line lists draw one-pixel lines between their end points.
TEST_F(DeviceState, LineList)
{
    unlit();
    Vertex152 v[2] = {{-30, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFF00, 0, 0}, {30, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFF00, 0, 0}};
    draw(v, 2, D3DPT_LINELIST, 1);
    window.read();
    int lit = 0;
    for (uint32_t p : window.pixels())
        lit += (p & 0xFFFFFF) == 0xFFFF00;
    EXPECT_GE(lit, 58);
    EXPECT_LE(lit, 62);
}

// Textured quads in the plain (0x112) and skin (0x1116) formats read their uv from the right place.
TEST_F(DeviceState, TexturedQuadsInEveryFormat)
{
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    make_texture(2, 1, texels);
    unlit();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    struct Plain
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    struct Skin
    {
        float x, y, z;
        uint8_t bones[4];
        float nx, ny, nz, u, v;
    };
    // Each quad samples u = 0.75 only (texel 1, green) whatever its position.
    Plain plain[4] = {{-40, 10, 0.5f, 0, 0, -1, 0.75f, 0},
                      {-10, 10, 0.5f, 0, 0, -1, 0.75f, 0},
                      {-40, -10, 0.5f, 0, 0, -1, 0.75f, 1},
                      {-10, -10, 0.5f, 0, 0, -1, 0.75f, 1}};
    Skin skin[4] = {{10, 10, 0.5f, {3, 0, 0, 0}, 0, 0, -1, 0.75f, 0},
                    {40, 10, 0.5f, {3, 0, 0, 0}, 0, 0, -1, 0.75f, 0},
                    {10, -10, 0.5f, {3, 0, 0, 0}, 0, 0, -1, 0.75f, 1},
                    {40, -10, 0.5f, {3, 0, 0, 0}, 0, 0, -1, 0.75f, 1}};
    static_assert(sizeof(Plain) == 32 && sizeof(Skin) == 36, "vertex sizes of the two formats");
    IDirect3DVertexBuffer9* vb[2] = {};
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(sizeof plain, 0x208, 0x112, D3DPOOL_DEFAULT, &vb[0], nullptr));
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(sizeof skin, 0x208, 0x1116, D3DPOOL_DEFAULT, &vb[1], nullptr));
    void* data = nullptr;
    vb[0]->Lock(0, 0, &data, 0);
    std::memcpy(data, plain, sizeof plain);
    vb[0]->Unlock();
    vb[1]->Lock(0, 0, &data, 0);
    std::memcpy(data, skin, sizeof skin);
    vb[1]->Unlock();
    device->BeginScene();
    device->SetFVF(0x112);
    device->SetStreamSource(0, vb[0], 0, 32);
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    device->SetFVF(0x1116);
    device->SetStreamSource(0, vb[1], 0, 36);
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    vb[0]->Release();
    vb[1]->Release();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-25), row(0)), Rgb{0, 255, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(25), row(0)), Rgb{0, 255, 0}, 0));
}
