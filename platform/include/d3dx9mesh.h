// D3DX meshes: the mesh interface, bounding spheres and vertex sizes.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"

// Centre = the mean of the count positions read every stride bytes (0 = packed vectors); radius = the largest
// distance from it to any of them. NULL pointers: D3DERR_INVALIDCALL. No positions: centre 0, radius 0.
HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);

// The byte size of one vertex of the given FVF code.
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
