// Textures: lock layout and orientation, formats, addressing, filtering state, generated coordinates.
#include "d3d9/device_bridge.h"
#include "scene.h"

#include <cstring>

using namespace zmvo_test;

class Textures : public DeviceScene
{
  protected:
    void SetUp() override
    {
        DeviceScene::SetUp();
        unlit();
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
};

// A texture locked and filled top row first is drawn the right way up: texel (0, 0) at the top left.
TEST_F(Textures, LockedTexelsAppearTheRightWayUp)
{
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    make_texture(2, 2, texels);
    quad(-40, -40, 40, 40, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-20), row(20)), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(20), row(20)), Rgb{0, 255, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(-20), row(-20)), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(20), row(-20)), Rgb{255, 255, 255}, 0));
}

// LockRect: level 0 whole, Pitch = width x 4, bytes B, G, R, A; the contents are what was last uploaded.
TEST_F(Textures, LockRectLayoutAndDescription)
{
    ASSERT_EQ(D3D_OK, device->CreateTexture(3, 5, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
    EXPECT_EQ(D3DRTYPE_SURFACE, desc.Type);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    EXPECT_EQ(3u, desc.Width);
    EXPECT_EQ(5u, desc.Height);
    EXPECT_EQ(1u, texture->GetLevelCount());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    EXPECT_EQ(12, locked.Pitch);
    const uint8_t* bytes = (const uint8_t*)locked.pBits;
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(0, bytes[i]) << "new textures start transparent black";
    ((uint8_t*)locked.pBits)[12 + 4] = 0x40; // texel (1, 1): blue byte first
    ((uint32_t*)locked.pBits)[0] = 0x80112233;
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->UnlockRect(0));
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(0x40, ((uint8_t*)locked.pBits)[16]);
    EXPECT_EQ(0x33, ((uint8_t*)locked.pBits)[0]);
    EXPECT_EQ(0x80, ((uint8_t*)locked.pBits)[3]);
    texture->UnlockRect(0);
}

// X8R8G8B8 samples with alpha 1; A1R5G5B5 holds 5 bits per channel and a 1-bit alpha (bit 15).
TEST_F(Textures, FormatsOtherThanArgb)
{
    ASSERT_EQ(D3D_OK, device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    *(uint32_t*)locked.pBits = 0x00FF8000; // alpha byte ignored
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    quad(-40, -10, -10, 10, 0.5f, 0xFFFFFFFF);

    IDirect3DTexture9* t16 = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(2, 1, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, &t16, nullptr));
    ASSERT_EQ(D3D_OK, t16->LockRect(0, &locked, nullptr, 0));
    EXPECT_EQ(4, locked.Pitch);
    ((uint16_t*)locked.pBits)[0] = 0x801F; // opaque blue
    ((uint16_t*)locked.pBits)[1] = 0x7C00; // red, alpha 0: dropped by the alpha test
    t16->UnlockRect(0);
    device->SetTexture(0, t16);
    quad(10, -10, 50, 10, 0.5f, 0xFFFFFFFF);
    device->SetTexture(0, nullptr);
    t16->Release();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-25), row(0)), Rgb{255, 128, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(20), row(0)), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(0)), Rgb{0, 0, 0}, 0));
}

// BORDER addressing returns the border colour outside [0, 1]; WRAP repeats the texture; CLAMP repeats the edge.
TEST_F(Textures, AddressModes)
{
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    make_texture(2, 2, texels);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFFFF00FF);
    struct
    {
        DWORD mode;
        Rgb outside_top_left; // sampled at uv (-0.75, -0.75), i.e. texel (0, 0) of the tile before
        Rgb outside_right;    // sampled at uv (1.75, 0.25): texel (1, 0) of the next tile
    } cases[] = {
        {D3DTADDRESS_BORDER, Rgb{255, 0, 255}, Rgb{255, 0, 255}},
        {D3DTADDRESS_WRAP, Rgb{255, 0, 0}, Rgb{0, 255, 0}},
        {D3DTADDRESS_CLAMP, Rgb{255, 0, 0}, Rgb{0, 255, 0}},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.mode);
        // uv -1 .. 2 over 96 pixels: 32 pixels per unit.
        quad(-48, -48, 48, 48, 0.5f, 0xFFFFFFFF, -1, -1, 2, 2);
        window.read();
        EXPECT_TRUE(near_rgb(window.rgb(column(-48 + 8), row(48 - 8)), c.outside_top_left, 0));
        EXPECT_TRUE(near_rgb(window.rgb(column(-48 + 88), row(48 - 40)), c.outside_right, 0));
        // The middle tile is the texture itself.
        EXPECT_TRUE(near_rgb(window.rgb(column(-48 + 40), row(48 - 40)), Rgb{255, 0, 0}, 0));
        EXPECT_TRUE(near_rgb(window.rgb(column(-48 + 56), row(48 - 56)), Rgb{255, 255, 255}, 0));
    }
}

// Linear magnification blends neighbouring texels; point sampling does not.
TEST_F(Textures, MagnificationFilter)
{
    const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    make_texture(2, 1, texels);
    quad(-32, -8, 32, 8, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_EQ(0, window.rgb(column(-1), row(0)).r);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    quad(-32, -8, 32, 8, 0.5f, 0xFFFFFFFF);
    window.read();
    // Pixel at x = 0 samples u = 0.5: halfway between the two texel centres.
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{128, 128, 128}, 3));
}

// The layer's screen-space path (sprite, font) sets the sampler its own way; the next draw samples with sampler 0's
// states again, though none of them changed in between.
TEST_F(Textures, TheSamplerStatesComeBackAfterTheScreenSpacePath)
{
    const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    make_texture(2, 1, texels);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    quad(-32, -8, 32, 8, 0.5f, 0xFFFFFFFF, -0.5f, 0, 1.5f, 1);
    window.read();
    const Rgb point = window.rgb(column(-1), row(0)), wrapped = window.rgb(column(-30), row(0));
    ASSERT_TRUE(near_rgb(wrapped, Rgb{255, 255, 255}, 0)) << "u below 0 wraps round to the white texel";
    const platform::d3d9::ScreenVertex corner[3] = {
        {0, 0, 0xFFFFFFFF, 0, 0}, {4, 0, 0xFFFFFFFF, 1, 0}, {0, 4, 0xFFFFFFFF, 0, 1}};
    ASSERT_EQ(D3D_OK, platform::d3d9::draw_screen_triangles(device, texture, corner, 3, true));
    quad(-32, -8, 32, 8, 0.5f, 0xFFFFFFFF, -0.5f, 0, 1.5f, 1);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-1), row(0)), point, 0)) << "point sampling, not the path's linear";
    EXPECT_TRUE(near_rgb(window.rgb(column(-30), row(0)), wrapped, 0)) << "wrapping, not the path's clamping";
}

// Mip maps: every level locks separately; a MIPFILTER of POINT on a minified quad reads a lower level.
TEST_F(Textures, MipLevelsLockAndSample)
{
    ASSERT_EQ(D3D_OK, device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    ASSERT_EQ(4u, texture->GetLevelCount());
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (UINT level = 0; level < 4; ++level)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        EXPECT_EQ(8u >> level, desc.Width);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, 0));
        for (UINT i = 0; i < desc.Width * desc.Height; ++i)
            ((uint32_t*)locked.pBits)[i] = colours[level];
        texture->UnlockRect(level);
    }
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // An 8 x 8 texture on 2 x 2 pixels: level 2 (2 x 2).
    quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    quad(10, -1, 12, 1, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(10), row(0)), Rgb{255, 0, 0}, 0)) << "MIPFILTER NONE reads level 0";
}

// D3DTSS_TCI_CAMERASPACENORMAL with D3DTTFF_COUNT2: (u, v) = (N.x, N.y) of the camera-space normal.
TEST_F(Textures, CameraSpaceNormalCoordinates)
{
    uint32_t texels[16];
    for (int i = 0; i < 16; ++i)
        texels[i] = 0xFF000000 | (uint32_t)(i * 16) << 16 | (uint32_t)(255 - i * 16);
    make_texture(4, 4, texels);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Normal (0.375, 0.625, -1): texel (1, 2) for every pixel of the quad, whatever its uv.
    Vertex152 v[4];
    float corners[4][2] = {{-20, 20}, {20, 20}, {-20, -20}, {20, -20}};
    for (int i = 0; i < 4; ++i)
        v[i] = Vertex152{corners[i][0], corners[i][1], 0.5f, 0.375f, 0.625f, -1, 0xFFFFFFFF, 0.9f, 0.9f};
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    D3DMATERIAL9 m{};
    m.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&m);
    draw(v, 4, D3DPT_TRIANGLESTRIP, 2);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), rgb_of(texels[2 * 4 + 1]), 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(-15), row(15)), rgb_of(texels[2 * 4 + 1]), 0));
}

// A stage whose colour reads a texture while none is bound passes the diffuse colour on (and its alpha).
TEST_F(Textures, NoTextureBoundPassesDiffuse)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTexture(0, nullptr);
    quad(-20, -20, 20, 20, 0.5f, 0xFF446688);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0x44, 0x66, 0x88}, 0));
}

// Invalid sizes and formats are refused with D3DERR_INVALIDCALL and a NULL texture.
TEST_F(Textures, BadCreationIsRefused)
{
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    EXPECT_EQ(nullptr, t);
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(0xFFFFFFF0u, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &t, nullptr));
    EXPECT_EQ(nullptr, t);
}

// D3DUSAGE_AUTOGENMIPMAP: one level visible to the caller, the lower levels made from level 0 at unlock.
TEST_F(Textures, AutoGeneratedMipMaps)
{
    ASSERT_EQ(D3D_OK, device->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                            nullptr));
    EXPECT_EQ(1u, texture->GetLevelCount());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    for (int i = 0; i < 64; ++i)
        static_cast<uint32_t*>(locked.pBits)[i] = (i % 2) ? 0xFFFFFFFF : 0xFF000000; // columns alternate
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // 8 x 8 on 1 x 1 pixel: the 1 x 1 level, the mean grey.
    quad(0, 0, 1, 1, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(1)), Rgb{128, 128, 128}, 2));
}

// A large texture (a wallpaper's size) drawn, then locked again: every level reads back exactly as it was written,
// whether read only or rewritten in part, and the part rewritten is what the next draw shows. The same after
// the texture was drawn several times, and for a chain of levels.
TEST_F(Textures, LargeLevelsLockBackAsWrittenAfterTheyAreDrawn)
{
    const UINT size = 1024; // 4 MiB at level 0
    ASSERT_EQ(D3D_OK, device->CreateTexture(size, size, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    for (UINT level = 0; level < 3; ++level)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, 0));
        for (UINT y = 0; y < (size >> level); ++y)
            for (UINT x = 0; x < (size >> level); ++x)
            {
                const uint32_t value = 0xFF000000u | (x * 7 + level) << 16 | (y * 3) << 8 | (x ^ y);
                std::memcpy((uint8_t*)locked.pBits + y * locked.Pitch + x * 4, &value, 4);
            }
        ASSERT_EQ(D3D_OK, texture->UnlockRect(level));
    }
    device->SetTexture(0, texture);
    auto mismatches = [&](UINT level, DWORD flags, uint32_t (*expected)(UINT, UINT, UINT, UINT)) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, flags));
        size_t wrong = 0;
        for (UINT y = 0; y < (size >> level); ++y)
            for (UINT x = 0; x < (size >> level); ++x)
            {
                uint32_t got = 0;
                std::memcpy(&got, (const uint8_t*)locked.pBits + y * locked.Pitch + x * 4, 4);
                wrong += got != expected(level, x, y, size) ? 1 : 0;
            }
        EXPECT_EQ(D3D_OK, texture->UnlockRect(level));
        return wrong;
    };
    auto written = [](UINT level, UINT x, UINT y, UINT) {
        return 0xFF000000u | (x * 7 + level) << 16 | (y * 3) << 8 | (x ^ y);
    };
    for (int draw = 0; draw < 2; ++draw)
    {
        quad(-40, -40, 40, 40, 0.5f, 0xFFFFFFFF);
        for (UINT level = 0; level < 3; ++level)
            EXPECT_EQ(0u, mismatches(level, D3DLOCK_READONLY, written)) << "level " << level << ", draw " << draw;
    }
    // The top half of level 0 rewritten in red; the bottom half keeps what was drawn before.
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
        for (UINT y = 0; y < size / 2; ++y)
            for (UINT x = 0; x < size; ++x)
                ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = 0xFFFF0000;
        ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    }
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    quad(-40, -40, 40, 40, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(20)), Rgb{255, 0, 0}, 0));
    EXPECT_FALSE(near_rgb(window.rgb(column(0), row(-20)), Rgb{255, 0, 0}, 60));
    auto rewritten = [](UINT level, UINT x, UINT y, UINT size) {
        return level == 0 && y < size / 2 ? 0xFFFF0000u : 0xFF000000u | (x * 7 + level) << 16 | (y * 3) << 8 | (x ^ y);
    };
    EXPECT_EQ(0u, mismatches(0, 0, rewritten));
    EXPECT_EQ(0u, mismatches(1, 0, rewritten));
}
