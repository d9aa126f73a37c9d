// Mesh helpers that need no device: bounding spheres and FVF vertex sizes.
#include "d3dx9/refuse.h"

#include <cmath>
#include <d3dx9mesh.h>

namespace
{

const D3DXVECTOR3& position_at(const D3DXVECTOR3* first, DWORD index, DWORD stride)
{
    return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(first) + size_t(index) * stride);
}

} // namespace

HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* first_position, DWORD count, DWORD stride,
                                         D3DXVECTOR3* centre, FLOAT* radius)
{
    if (!first_position || !centre || !radius)
        return platform::d3dx9::invalid_call("D3DXComputeBoundingSphere", "a NULL position, centre or radius");
    if (count == 0)
    {
        // Nothing to enclose: a point sphere at the origin, so that callers dividing by the radius see zero.
        *centre = D3DXVECTOR3(0, 0, 0);
        *radius = 0;
        return S_OK;
    }
    if (stride == 0)
        stride = sizeof(D3DXVECTOR3);
    // Sums in double: thousands of vertices far from the origin would otherwise lose the centre's low bits.
    double sum[3] = {0, 0, 0};
    for (DWORD i = 0; i < count; ++i)
    {
        const D3DXVECTOR3& p = position_at(first_position, i, stride);
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const D3DXVECTOR3 mean(float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
    float largest = 0;
    for (DWORD i = 0; i < count; ++i)
    {
        const D3DXVECTOR3 d = position_at(first_position, i, stride) - mean;
        largest = std::fmax(largest, D3DXVec3Length(&d));
    }
    *centre = mean;
    *radius = largest;
    return S_OK;
}

UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf)
{
    UINT size = 0;
    // clang-format off
    switch (fvf & 0x400E) // D3DFVF_POSITION_MASK
    {
    case 0x002: size = 12; break; // XYZ
    case 0x004: size = 16; break; // XYZRHW
    case 0x006: size = 16; break; // XYZB1
    case 0x008: size = 20; break; // XYZB2
    case 0x00A: size = 24; break; // XYZB3
    case 0x00C: size = 28; break; // XYZB4
    case 0x00E: size = 32; break; // XYZB5
    case 0x4002: size = 16; break; // XYZW
    default: break;
    }
    // clang-format on
    if (fvf & 0x010) // NORMAL
        size += 12;
    if (fvf & 0x020) // PSIZE
        size += 4;
    if (fvf & 0x040) // DIFFUSE
        size += 4;
    if (fvf & 0x080) // SPECULAR
        size += 4;
    const UINT sets = (fvf >> 8) & 0xF;
    for (UINT i = 0; i < sets && i < 8; ++i)
    {
        // Two bits per set from bit 16: 0 = two floats, 1 = three, 2 = four, 3 = one.
        static const UINT kFloats[4] = {2, 3, 4, 1};
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}
