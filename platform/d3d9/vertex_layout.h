// Vertex layouts decoded from FVF codes, and the fixed attribute locations every vertex program reads them at.
#pragma once

#include <d3d9.h>

namespace platform::d3d9
{

// Where each vertex element reaches a vertex program: one table for the fixed-function programs, the layer's
// screen-space program and the effect's programs, so that any of them draws from any vertex format.
enum class Attribute : unsigned
{
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    Color0 = 4,
    Color1 = 5,
    Texcoord0 = 6, // texture coordinate sets 1 to 3 follow at 7 to 9
};

constexpr unsigned location(Attribute attribute)
{
    return static_cast<unsigned>(attribute);
}

constexpr unsigned kTexcoordSets = 4;                                                // sets a program reads
constexpr unsigned kAttributeCount = location(Attribute::Texcoord0) + kTexcoordSets; // locations 0 to 9

// Byte offsets of the elements of one vertex (-1: absent), in Direct3D's element order: position, blend betas,
// normal, point size, diffuse, specular, texture coordinate sets.
struct VertexLayout
{
    DWORD fvf = 0;
    UINT size = 0;
    int position_size = 0; // floats; 4 for XYZRHW and XYZW
    bool pretransformed = false;
    int weight_count = 0;    // blend weights (floats)
    int indices_offset = -1; // the last beta as four bytes of blend indices (UBYTE4 or D3DCOLOR)
    bool indices_d3dcolor = false;
    int normal_offset = -1;
    int psize_offset = -1;
    int diffuse_offset = -1;
    int specular_offset = -1;
    int texcoord_count = 0;
    int texcoord_offset[8] = {};
    int texcoord_size[8] = {}; // floats
};

// The layout of `fvf`; an FVF without position bits gives position_size 0.
VertexLayout decode_fvf(DWORD fvf);

} // namespace platform::d3d9
