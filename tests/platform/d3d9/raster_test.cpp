// Pixel processing and raster operations: clear, depth, alpha test, blending, culling, fill mode.
#include "scene.h"

#include <cstring>

using namespace zmvo_test;

using Raster = DeviceScene;

// Clear sets every pixel to the colour and the depth buffer to Z, whatever the write masks say.
TEST_F(Raster, ClearSetsColourAndDepthRegardlessOfRenderState)
{
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 0.5f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(0, 0), Rgb{0x33, 0x66, 0x99}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(kSize - 1, kSize - 1), Rgb{0x33, 0x66, 0x99}, 0));
    // With depth 0.5 in the buffer and LESSEQUAL, a quad at 0.6 is hidden and one at 0.4 shows.
    unlit();
    quad(-40, -10, -10, 10, 0.6f, 0xFFFF0000);
    quad(10, -10, 40, 10, 0.4f, 0xFF00FF00);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-25), row(0)), Rgb{0x33, 0x66, 0x99}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(25), row(0)), Rgb{0, 255, 0}, 0));
}

// With the depth test on, the nearer of two overlapping quads wins whatever the draw order.
TEST_F(Raster, DepthTestKeepsNearerSurface)
{
    unlit();
    quad(-20, -20, 20, 20, 0.3f, 0xFF0000FF);
    quad(-30, -30, 30, 30, 0.7f, 0xFFFF0000);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(-25), row(0)), Rgb{255, 0, 0}, 0));
}

// Alpha test NOTEQUAL 0 drops texels whose alpha is 0 (colour-keyed atlas texels) and keeps the others.
TEST_F(Raster, AlphaTestNotEqualZeroDropsKeyedTexels)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    const uint32_t texels[2] = {0x00FF0000, 0xFFFF0000};
    make_texture(2, 1, texels);
    unlit();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    quad(-32, -16, 32, 16, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-16), row(0)), Rgb{0x20, 0x30, 0x40}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(16), row(0)), Rgb{255, 0, 0}, 0));
}

struct BlendCase
{
    const char* rule;
    DWORD src, dst;
    D3DCOLOR source, background;
    Rgb expected;
};

// out = source x F(SRCBLEND) + background x F(DESTBLEND).
TEST_F(Raster, AlphaBlendingFactors)
{
    const BlendCase cases[] = {
        {"SRCALPHA/INVSRCALPHA with alpha 0.5", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0xFF0000FF,
         Rgb{128, 0, 127}},
        {"SRCALPHA/SRCALPHA with alpha 0.6 (debug view)", D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA, 0x99FF0000, 0xFF0000FF,
         Rgb{153, 0, 153}},
        {"ONE/ZERO replaces", D3DBLEND_ONE, D3DBLEND_ZERO, 0x10406080, 0xFFFFFFFF, Rgb{0x40, 0x60, 0x80}},
    };
    unlit();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.rule);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c.background, 1.0f, 0);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dst);
        quad(-20, -20, 20, 20, 0.5f, c.source);
        window.read();
        EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), c.expected, 1));
    }
}

// D3DCULL_CCW removes triangles counter-clockwise on screen and keeps clockwise ones; CW does the opposite.
TEST_F(Raster, CullModesFollowScreenWinding)
{
    unlit();
    // Left: clockwise on screen (top-left, top-right, bottom-left). Right: the same corners counter-clockwise.
    Vertex152 v[6] = {
        {-50, 20, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},  {-10, 20, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},
        {-50, -20, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0}, {10, 20, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0},
        {10, -20, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0},  {50, 20, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0},
    };
    struct
    {
        DWORD mode;
        bool left, right;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        draw(v, 6, D3DPT_TRIANGLELIST, 2);
        window.read();
        EXPECT_EQ(c.left, window.rgb(column(-40), row(10)).r == 255);
        EXPECT_EQ(c.right, window.rgb(column(20), row(10)).g == 255);
    }
}

// Wireframe fill draws the edges of each triangle one pixel wide and leaves the inside untouched.
TEST_F(Raster, WireframeDrawsEdgesOnly)
{
    unlit();
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    quad(-40, -40, 40, 40, 0.5f, 0xFFFFFFFF);
    window.read();
    int lit = 0;
    for (uint32_t p : window.pixels())
        lit += (p & 0xFFFFFF) != 0;
    // Four sides and a diagonal of an 80-pixel square: about 5 x 80 pixels, against 6400 when filled.
    EXPECT_GT(lit, 250);
    EXPECT_LT(lit, 600);
    EXPECT_TRUE(near_rgb(window.rgb(column(-20), row(20)), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(20), row(-20) - 5), Rgb{0, 0, 0}, 0));
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    quad(-40, -40, 40, 40, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-20), row(20)), Rgb{255, 255, 255}, 0));
}

// A quad with corners on integer coordinates covers exactly the pixels inside it (Direct3D pixel centres).
TEST_F(Raster, QuadEdgesFallOnPixelBoundaries)
{
    unlit();
    quad(-10, -10, 10, 10, 0.5f, 0xFFFFFFFF);
    window.read();
    UINT left = column(-10), right = column(10), top = row(10), bottom = row(-10);
    EXPECT_EQ(0xFFFFFFu, window.pixel(left, top) & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, window.pixel(right - 1, bottom - 1) & 0xFFFFFF);
    EXPECT_EQ(0u, window.pixel(left - 1, top) & 0xFFFFFF);
    EXPECT_EQ(0u, window.pixel(right, top) & 0xFFFFFF);
    EXPECT_EQ(0u, window.pixel(left, top - 1) & 0xFFFFFF);
    EXPECT_EQ(0u, window.pixel(left, bottom) & 0xFFFFFF);
}
