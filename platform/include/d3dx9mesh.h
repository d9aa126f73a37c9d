// D3DX meshes: the mesh interface, bounding spheres and vertex sizes.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
#include <d3d9.h>

// Mesh options
#define D3DXMESH_32BIT     0x001
#define D3DXMESH_MANAGED   0x220
#define D3DXMESH_SYSTEMMEM 0x110

typedef struct _D3DXATTRIBUTERANGE
{
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

// A mesh: vertices of one FVF, indexed triangles, and one attribute (subset id) per triangle.
struct ID3DXBaseMesh : public IUnknown
{
    // Draws the triangles of that subset with the device's state of the moment (transforms, material, lights,
    // render, stage and sampler states, stage-0 texture), as if the mesh's own FVF and buffers were set.
    virtual HRESULT DrawSubset(DWORD AttribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // The vertex data, GetNumVertices() x GetNumBytesPerVertex() bytes; changes reach the next DrawSubset.
    virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    // Three indices per face, 16 bits each (32 with D3DXMESH_32BIT).
    virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With pAttribTable NULL only the count is written.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

struct ID3DXMesh : public ID3DXBaseMesh
{
    // One DWORD attribute per face.
    virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
};
typedef ID3DXMesh* LPD3DXMESH;

// Centre = the mean of the count positions read every stride bytes (0 = packed vectors); radius = the largest
// distance from it to any of them. NULL pointers: D3DERR_INVALIDCALL. No positions: centre 0, radius 0.
HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);

// The byte size of one vertex of the given FVF code.
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
