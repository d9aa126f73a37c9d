// The vertices and triangles of D3DX's box: what D3DXCreateBox puts in its buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::d3dx9
{

// FVF 0x012: position then normal, 24 bytes.
struct PositionNormal
{
    float position[3];
    float normal[3];
};

struct BoxGeometry
{
    std::vector<PositionNormal> vertices; // 24: four per face, each with the face's outward unit normal
    std::vector<uint16_t> indices;        // 36: two triangles per face, (b - a) x (c - a) pointing outwards
};

// A box centred on the origin with the given full extents along x, y and z.
BoxGeometry make_box(float width, float height, float depth);

} // namespace platform::d3dx9
