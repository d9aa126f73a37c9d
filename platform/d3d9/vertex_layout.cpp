// FVF decoding: the element offsets Direct3D gives each FVF bit, in its element order.
#include "d3d9/vertex_layout.h"

#include <algorithm>

namespace platform::d3d9
{

// One running byte offset carries the whole decode: each element present takes the current offset
// and then advances it by its own size, so the order of the tests below is the order in memory.
// For XYZ, NORMAL and one two-float texture set, the normal lands at 12, the set at 24, and the
// size is 32.
VertexLayout decode_fvf(DWORD fvf)
{
    VertexLayout l;
    l.fvf = fvf;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ:
        l.position_size = 3;
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        l.position_size = 4;
        l.pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZW:
        l.position_size = 4;
        offset = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        // The XYZBn codes are 2 apart, so XYZB3 gives (10 - 6) / 2 + 1 = 3 betas.
        int betas = (int)(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2) + 1;
        l.position_size = 3;
        offset = 12;
        bool last_is_indices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        // XYZB4 with a last-beta flag leaves three weights at 12 to 23, puts the indices at 24 and
        // moves on to 28.
        l.weight_count = last_is_indices ? betas - 1 : betas;
        offset += 4 * l.weight_count;
        if (last_is_indices)
        {
            l.indices_offset = (int)offset;
            l.indices_d3dcolor = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
            offset += 4;
        }
        break;
    }
    default:
        break;
    }
    if (fvf & D3DFVF_NORMAL)
    {
        l.normal_offset = (int)offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
    {
        l.psize_offset = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE)
    {
        l.diffuse_offset = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        l.specular_offset = (int)offset;
        offset += 4;
    }
    // The count field has four bits and could say 15, while the layout's arrays hold 8.
    l.texcoord_count = (int)std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (int i = 0; i < l.texcoord_count; ++i)
    {
        // Two bits per set from bit 16: 0 = two floats, 1 = three, 2 = four, 3 = one.
        static const int sizes[4] = {2, 3, 4, 1};
        l.texcoord_size[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        l.texcoord_offset[i] = (int)offset;
        offset += 4 * l.texcoord_size[i];
    }
    l.size = offset;
    return l;
}

} // namespace platform::d3d9
