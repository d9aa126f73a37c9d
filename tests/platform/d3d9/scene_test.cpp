// A small scene as the engine builds it (perspective camera above a lit, textured floor), checked for
// orientation and lighting, and written as a PNG for looking at.
#include "scene.h"

#include <cstdlib>
#include <cstring>

using namespace zmvo_test;

// The engine's camera looks down on the floor with +Z up the screen and +X to the right; a floor texture's texel
// (0, 0) shows at the top left, and a light above the middle makes the middle brightest.
TEST(Scene, LitTexturedFloorFromAbove)
{
    const UINT width = 256, height = 192;
    D3D9Window w;
    ASSERT_TRUE(w.open(width, height));
    IDirect3DDevice9* d = w.device();
    D3DMATRIX projection = perspective_lh((float)width / height, 1, 1, 2000);
    D3DMATRIX view = look_at_lh({0, (float)height, 0}, {0, 0, 0}, {0, 0, 1});
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);

    // 8 x 6 checker of two greys with a red texel (0, 0) and a blue texel (7, 0).
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(8, 6, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    for (UINT y = 0; y < 6; ++y)
        for (UINT x = 0; x < 8; ++x)
        {
            uint32_t c = ((x + y) & 1) ? 0xFFE0E0E0 : 0xFF909090;
            if (x == 0 && y == 0)
                c = 0xFFFF0000;
            if (x == 7 && y == 0)
                c = 0xFF0000FF;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = c;
        }
    texture->UnlockRect(0);

    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&m);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    D3DLIGHT9 lantern{};
    lantern.Type = D3DLIGHT_POINT;
    lantern.Diffuse = {1, 1, 1, 0};
    lantern.Position = {0, 60, 0};
    lantern.Range = 2400;
    lantern.Falloff = 1;
    lantern.Attenuation1 = 0.001f;
    lantern.Attenuation2 = 0.0002f;
    lantern.Phi = 1.9f;
    d->SetLight(0, &lantern);
    d->LightEnable(0, TRUE);
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);

    // The floor: 16 x 12 cells of the visible area, facing up, clockwise seen from above (kept by CCW culling).
    const int nx = 16, nz = 12;
    const float half_x = (float)width / 2, half_z = (float)height / 2;
    std::vector<Vertex152> v;
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i)
        {
            auto corner = [&](int ci, int cj) {
                float x = -half_x + 2 * half_x * ci / nx, z = half_z - 2 * half_z * cj / nz;
                return Vertex152{x, 0, z, 0, 1, 0, 0xFFFFFFFF, (float)ci / nx, (float)cj / nz};
            };
            Vertex152 tl = corner(i, j), tr = corner(i + 1, j), bl = corner(i, j + 1), br = corner(i + 1, j + 1);
            v.insert(v.end(), {tl, tr, bl, tr, br, bl});
        }
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK,
              d->CreateVertexBuffer((UINT)(v.size() * sizeof(Vertex152)), 0, 0x152, D3DPOOL_MANAGED, &vb, nullptr));
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, v.data(), v.size() * sizeof(Vertex152));
    vb->Unlock();

    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(D3D_OK, d->BeginScene());
    d->SetFVF(0x152);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex152));
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)v.size() / 3);
    d->EndScene();
    d->SetTexture(0, nullptr);
    d->Present(nullptr, nullptr, nullptr, nullptr);
    w.read();
    if (const char* dir = std::getenv("ZMVO_BINARY_DIR"))
        w.save_png(std::string(dir) + "/d3d9_scene.png");

    // The floor fills the view (its extent is what the camera sees at height H with a field of 2 atan 0.5).
    Rgb top_left = w.mean(4, 4, 12, 12), top_right = w.mean(width - 12, 4, width - 4, 12);
    EXPECT_GT(top_left.r, 2 * top_left.b) << "texel (0, 0) must be at the top left";
    EXPECT_GT(top_right.b, 2 * top_right.r) << "texel (7, 0) must be at the top right";
    // Lit: the middle (under the lantern) brighter than a grey cell near the edge, and nothing black.
    int middle = w.mean(width / 2 - 16, height / 2 - 16, width / 2 + 16, height / 2 + 16).g;
    int edge = w.mean(width / 2 - 16, height - 16, width / 2 + 16, height - 4).g;
    EXPECT_GT(middle, edge + 20);
    EXPECT_GT(edge, 20);
    vb->Release();
    texture->Release();
}
