// Box geometry: six faces of four vertices, wound as Direct3D's front faces (clockwise seen from outside).
#include "d3dx9/box_geometry.h"

namespace platform::d3dx9
{
namespace
{

struct Vec
{
    float x, y, z;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

BoxGeometry make_box(float width, float height, float depth)
{
    const Vec half = {width / 2, height / 2, depth / 2};
    // Each face: outward normal and two in-plane axes.
    struct Face
    {
        Vec normal, u, v;
    };
    const Face faces[6] = {
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    auto scaled = [&](Vec a) { return Vec{a.x * half.x, a.y * half.y, a.z * half.z}; };

    BoxGeometry box;
    for (const Face& face : faces)
    {
        const Vec centre = scaled(face.normal), u = scaled(face.u), v = scaled(face.v);
        const Vec corners[4] = {centre - u - v, centre - u + v, centre + u + v, centre + u - v};
        const uint16_t base = uint16_t(box.vertices.size());
        for (const Vec& c : corners)
            box.vertices.push_back({{c.x, c.y, c.z}, {face.normal.x, face.normal.y, face.normal.z}});
        // Corners go round the face; pick the direction whose triangles face outwards.
        const bool outward = dot(cross(corners[1] - corners[0], corners[2] - corners[0]), face.normal) > 0;
        const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t reversed[6] = {0, 2, 1, 0, 3, 2};
        for (uint16_t i : outward ? order : reversed)
            box.indices.push_back(uint16_t(base + i));
    }
    return box;
}

} // namespace platform::d3dx9
