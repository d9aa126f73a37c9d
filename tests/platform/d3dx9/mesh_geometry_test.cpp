// Box geometry, bounding spheres and FVF vertex sizes.
#include "d3dx9/box_geometry.h"

#include <cmath>

#include <d3dx9mesh.h>

#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace
{

using platform::d3dx9::make_box;

// Checks generated box meshes, the bounding sphere of a point list and the byte size of FVF vertex
// layouts. Box vertices hold plain float arrays, which are turned into vectors here so that D3DX
// arithmetic can test lengths, planes and winding. The sphere and size tests use small inputs
// whose answers can be added up by hand.
D3DXVECTOR3 vec(const float* f)
{
    return D3DXVECTOR3(f[0], f[1], f[2]);
}

TEST(BoxGeometry, TwentyFourVerticesTwelveOutwardTrianglesWithFaceNormals)
{
    const auto box = make_box(1, 1, 1);
    // Corners are not shared between faces because each face needs its own normal: 6 faces of 4
    // vertices, and 6 * 2 triangles of 3 indices.
    ASSERT_EQ(box.vertices.size(), 24u);
    ASSERT_EQ(box.indices.size(), 36u);
    // The vertex struct must have the size its FVF code implies, position and normal of 12 bytes
    // each.
    EXPECT_EQ(sizeof(box.vertices[0]), D3DXGetFVFVertexSize(0x012));

    std::set<std::tuple<int, int, int>> normals;
    for (const auto& v : box.vertices)
    {
        const D3DXVECTOR3 n = vec(v.normal), p = vec(v.position);
        EXPECT_FLOAT_EQ(D3DXVec3Length(&n), 1.0f);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(std::fabs(v.position[axis]), 0.5f);
        EXPECT_FLOAT_EQ(D3DXVec3Dot(&p, &n), 0.5f); // the vertex lies on its face's plane
        // The set folds the four equal normals of a face into one entry. Truncation to int keeps a
        // component only if it reaches a full 1 or -1.
        normals.insert({int(n.x), int(n.y), int(n.z)});
    }
    EXPECT_EQ(normals.size(), 6u);

    for (size_t t = 0; t < 12; ++t)
    {
        // at() throws on an index past the last vertex instead of reading beyond the array.
        const auto& a = box.vertices.at(box.indices[3 * t]);
        const auto& b = box.vertices.at(box.indices[3 * t + 1]);
        const auto& c = box.vertices.at(box.indices[3 * t + 2]);
        D3DXVECTOR3 ab = vec(b.position) - vec(a.position), ac = vec(c.position) - vec(a.position), facing;
        D3DXVec3Cross(&facing, &ab, &ac);
        const D3DXVECTOR3 n = vec(a.normal);
        // In left-handed axes this cross product points at a viewer who sees a, b, c run
        // clockwise, so a positive dot product means clockwise winding from outside.
        EXPECT_GT(D3DXVec3Dot(&facing, &n), 0.0f) << "triangle " << t << " faces inwards";
        EXPECT_EQ(vec(b.normal), n);
        EXPECT_EQ(vec(c.normal), n);
    }
}

TEST(BoxGeometry, ExtentsFollowTheSizes)
{
    const auto box = make_box(2, 4, 6);
    for (const auto& v : box.vertices)
    {
        // The box is centred on the origin, so each coordinate is half its side.
        EXPECT_FLOAT_EQ(std::fabs(v.position[0]), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.position[1]), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.position[2]), 3.0f);
    }
}

TEST(BoundingSphere, MeanCentreAndLargestDistanceAtAStride)
{
    // Positions every 32 bytes, as in the plain vertex layout; the rest of each vertex is noise.
    struct Vertex
    {
        D3DXVECTOR3 position;
        float other[5];
    };
    const Vertex vertices[4] = {{{0, 0, 0}, {9, 9, 9, 9, 9}},
                                {{4, 0, 0}, {9, 9, 9, 9, 9}},
                                {{0, 4, 0}, {9, 9, 9, 9, 9}},
                                {{0, 0, 8}, {9, 9, 9, 9, 9}}};
    static_assert(sizeof(Vertex) == 32, "stride of the plain vertex");
    D3DXVECTOR3 centre;
    float radius = -1;
    ASSERT_EQ(D3DXComputeBoundingSphere(&vertices[0].position, 4, 32, &centre, &radius), S_OK);
    // The mean of the four positions is (4/4, 4/4, 8/4). A wrong stride would pull the nines into
    // the sum.
    EXPECT_EQ(centre, D3DXVECTOR3(1, 1, 2));
    // Farthest is (0, 0, 8): distance sqrt(1 + 1 + 36).
    EXPECT_FLOAT_EQ(radius, std::sqrt(38.0f));
}

TEST(BoundingSphere, NullPointersAreRefused)
{
    const D3DXVECTOR3 p(1, 2, 3);
    D3DXVECTOR3 centre;
    float radius;
    const HRESULT invalid_call = (HRESULT)0x8876086CL;
    EXPECT_EQ(D3DXComputeBoundingSphere(nullptr, 1, 12, &centre, &radius), invalid_call);
    EXPECT_EQ(D3DXComputeBoundingSphere(&p, 1, 12, nullptr, &radius), invalid_call);
    EXPECT_EQ(D3DXComputeBoundingSphere(&p, 1, 12, &centre, nullptr), invalid_call);
    // The same arguments without a null succeed, which ties the refusals above to the pointers. A
    // single point is its own centre with radius 0.
    ASSERT_EQ(D3DXComputeBoundingSphere(&p, 1, 12, &centre, &radius), S_OK);
    EXPECT_EQ(centre, p);
    EXPECT_EQ(radius, 0.0f);
}

TEST(FvfVertexSize, CodesOfTheLayer)
{
    struct Case
    {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {0x112, 32},  // XYZ | NORMAL | TEX1
        {0x1116, 36}, // XYZB1 | NORMAL | TEX1 | LASTBETA_UBYTE4
        {0x152, 36},  // XYZ | NORMAL | DIFFUSE | TEX1
        {0x012, 24},  // XYZ | NORMAL
        {0x002, 12},
        {0x144, 16 + 4 + 8},               // XYZRHW | DIFFUSE | TEX1
        {0x1C2, 12 + 4 + 4 + 8},           // XYZ | DIFFUSE | SPECULAR | TEX1
        {0x202 | (1u << 18), 12 + 8 + 12}, // XYZ | TEX2 with the second set three floats
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

} // namespace
