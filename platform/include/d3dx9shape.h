// D3DX shapes: the box mesh.
#pragma once

#include "d3dx9mesh.h"

// A box of Width x Height x Depth centred on the origin: FVF XYZ | NORMAL, 24 vertices (four per face with the
// face's outward normal), 12 triangles wound as front faces seen from outside, 16-bit indices, one subset (0).
// ppAdjacency, when given, receives three DWORDs per face: the neighbour across each edge.
HRESULT WINAPI D3DXCreateBox(IDirect3DDevice9* pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency);
