// Triangle lists from buffers that repeat their vertices (a grid drawn as a list, as the desktop's floor is): the
// pixels are the same whether the device draws the buffer as it is or with its repeated vertices shared, before
// and after the sharing starts, for the whole list and for a part of it, and after the buffer is rewritten.
#include "scene.h"

#include <cstring>
#include <vector>

using namespace zmvo_test;

namespace
{

using VertexSharing = DeviceScene;

// A grid of n x n cells over the window, two triangles a cell, each grid point with a colour of its own, so that
// every pixel depends on the colours of its triangle's three vertices. `shift` changes every colour.
std::vector<Vertex152> grid(int n, uint32_t shift, float size)
{
    const float step = size / (float)n;
    auto point = [&](int i, int j) {
        Vertex152 v{};
        v.x = -size / 2 + step * (float)i;
        v.y = -size / 2 + step * (float)j;
        v.z = 0.5f;
        v.nz = -1.0f;
        const uint32_t r = (uint32_t)(i * 37 + shift) & 0xFF, g = (uint32_t)(j * 53 + shift * 3) & 0xFF;
        const uint32_t b = (uint32_t)((i ^ j) * 29 + shift * 7) & 0xFF;
        v.diffuse = 0xFF000000u | r << 16 | g << 8 | b;
        return v;
    };
    std::vector<Vertex152> list;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (const auto& [a, b] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}})
                list.push_back(point(i + a, j + b));
    return list;
}

IDirect3DVertexBuffer9* buffer_of(IDirect3DDevice9* device, const std::vector<Vertex152>& vertices, DWORD usage)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    const UINT bytes = (UINT)(vertices.size() * sizeof(Vertex152));
    if (FAILED(device->CreateVertexBuffer(bytes, usage, 0x152, D3DPOOL_MANAGED, &vb, nullptr)))
        return nullptr;
    void* data = nullptr;
    if (SUCCEEDED(vb->Lock(0, 0, &data, 0)))
    {
        std::memcpy(data, vertices.data(), bytes);
        vb->Unlock();
    }
    return vb;
}

} // namespace

TEST_F(VertexSharing, SharedVerticesDrawTheSamePixelsAsTheListItself)
{
    unlit();
    const int n = 16; // 1536 vertices, of which 289 differ
    std::vector<Vertex152> vertices = grid(n, 0, (float)kSize);
    IDirect3DVertexBuffer9* shared = buffer_of(device, vertices, 0);
    // A dynamic buffer is never shared: its pictures are the ones to match.
    IDirect3DVertexBuffer9* plain = buffer_of(device, vertices, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    ASSERT_NE(nullptr, shared);
    ASSERT_NE(nullptr, plain);
    device->SetFVF(0x152);
    // start, primitives: the whole list, then the cells of rows 3 to 8 alone.
    const UINT cases[][2] = {{0, (UINT)(n * n * 2)}, {(UINT)(3 * n * 6), (UINT)(5 * n * 2)}};
    auto picture = [&](IDirect3DVertexBuffer9* vb, UINT start, UINT primitives) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex152));
        EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, start, primitives));
        window.read();
        return window.pixels();
    };
    for (uint32_t shift : {0u, 101u})
    {
        SCOPED_TRACE(shift);
        if (shift != 0)
        {
            // Rewritten: every later draw reads the new colours, shared again once they have been drawn a few
            // times.
            vertices = grid(n, shift, (float)kSize);
            for (IDirect3DVertexBuffer9* vb : {shared, plain})
            {
                void* data = nullptr;
                ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &data, 0));
                std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex152));
                ASSERT_EQ(D3D_OK, vb->Unlock());
            }
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c[0]);
            const std::vector<uint32_t> expected = picture(plain, c[0], c[1]);
            // The first draws are of the buffer itself, the later ones of its shared form.
            for (int draw = 0; draw < 4; ++draw)
            {
                SCOPED_TRACE(draw);
                const std::vector<uint32_t> got = picture(shared, c[0], c[1]);
                size_t differing = 0;
                for (size_t k = 0; k < got.size(); ++k)
                    differing += got[k] != expected[k] ? 1 : 0;
                EXPECT_EQ(0u, differing);
            }
        }
        // The colours of the content drawn, not of the first one: a grid point's pixel.
        picture(shared, 0, (UINT)(n * n * 2));
        const Vertex152& corner = vertices[0];
        EXPECT_TRUE(near_rgb(window.rgb(column(corner.x) + 1, row(corner.y) - 2), rgb_of(corner.diffuse), 40));
    }
    shared->Release();
    plain->Release();
}
