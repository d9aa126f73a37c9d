// The lamp carriers' miner's helmet and Mavo's hurricane lantern.
#include "builder.h"

#include <cmath>

namespace assetgen
{

Model build_helmet()
{
    Model m;
    m.entry = "zib-helmet.ms3d";
    m.texture = ".\\zibhelmet.JPG";
    m.fps = 20;
    m.total_frames = 1;
    Builder b(m, 256, 32);
    int hat = b.joint("Hat", "", v3(0, 0, 0));
    b.finish_skeleton();
    const int yellow = b.cell({246, 200, 40});
    const int brim = b.cell({222, 170, 30});
    const int metal = b.cell({150, 110, 70});
    // Authored +y up, the lamp at the front towards -z, the origin at the centre of the rim.
    b.lathe(hat, Mat4(), {{0, 31}, {19, 25.5f}, {28.5f, 14}, {31.5f, 0}}, 8, yellow);
    b.lathe(hat, Mat4(), {{32, 2.5f}, {33.5f, 0.2f}}, 8, brim);
    // Headlamp: a short cylinder from the dome out to its glass, painted white-hot at the front; and the lamp's
    // cable clip at the back, which also keeps the helmet's centre over its rim.
    const int lamp = b.cell({170, 120, 60}, Paint::two_tone, {255, 255, 236});
    b.lathe(hat, frame_along(v3(0, 9, -25), v3(0, 9, -35.5f), 1, 1), {{7.5f, 5.25f}, {8, -2.6f}, {6.4f, -5.25f}}, 5,
            lamp);
    b.lathe(hat, frame_along(v3(0, 8, 27), v3(0, 8, 33.5f), 1, 1), {{6, 3.25f}, {6.6f, 0}, {6, -3.25f}}, 5, metal);
    b.paint_texture();
    m.motions = {{"still", {0}}};
    return m;
}

Model build_lantern()
{
    Model m;
    m.entry = "lantern.ms3d";
    m.texture = ".\\lantern.jpg";
    m.fps = 20;
    m.total_frames = 1;
    Builder b(m, 128, 32);
    const int green = b.cell({40, 104, 64});
    const int green_dark = b.cell({30, 80, 50});
    const int glass = b.cell({255, 214, 110}, Paint::glow, {236, 120, 36});
    const int wire = b.cell({150, 150, 140});
    // Authored z-up with the origin at the centre of the base; lathe axis along model z.
    Mat4 z_up;
    z_up.m[0][0] = 1, z_up.m[0][1] = 0, z_up.m[0][2] = 0;
    z_up.m[1][0] = 0, z_up.m[1][1] = 0, z_up.m[1][2] = 1;
    z_up.m[2][0] = 0, z_up.m[2][1] = 1, z_up.m[2][2] = 0;
    const int none = -1;
    b.lathe(none, z_up, {{0.17f, 0.09f}, {0.2f, 0.07f}, {0.2f, 0.0f}}, 8, green);
    b.lathe(none, z_up, {{0.08f, 0.36f}, {0.14f, 0.28f}, {0.14f, 0.16f}, {0.09f, 0.085f}}, 8, glass);
    b.lathe(none, z_up, {{0.05f, 0.46f}, {0.19f, 0.37f}, {0.17f, 0.35f}}, 8, green_dark);
    for (int i = 0; i < 4; ++i)
    {
        float a = 3.14159265f * (0.25f + 0.5f * i);
        Vec3 bottom = v3(0.17f * std::cos(a), 0.17f * std::sin(a), 0.08f);
        Vec3 top = v3(0.17f * std::cos(a), 0.17f * std::sin(a), 0.36f);
        b.tube(none, top, bottom, 0.012f, 0.012f, 3, wire);
    }
    // The bail handle: an arch from the cap's sides up to its top at z = 0.6, where the hand holds it.
    const int pieces = 4;
    for (int i = 0; i < pieces; ++i)
    {
        float a0 = 3.14159265f * i / pieces, a1 = 3.14159265f * (i + 1) / pieces;
        Vec3 p0 = v3(0.16f * std::cos(a0), 0, 0.42f + 0.18f * std::sin(a0));
        Vec3 p1 = v3(0.16f * std::cos(a1), 0, 0.42f + 0.18f * std::sin(a1));
        b.tube(none, p0, p1, 0.014f, 0.014f, 3, wire);
    }
    b.paint_texture();
    m.motions = {{"still", {0}}};
    return m;
}

} // namespace assetgen
