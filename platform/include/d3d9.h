// Direct3D 9: the Direct3D object, the device and its resources.
//
// The interfaces are abstract C++ classes with the public names and signatures; objects are reference counted
// through AddRef/Release.
#pragma once

#include <windows.h>

#include "d3d9types.h"
#include "d3d9caps.h"

// Declares the Direct3D 9 interfaces as pure virtual classes, so callers reach an implementation
// only through virtual calls. Direct3DCreate9 yields the Direct3D object, its CreateDevice yields
// a device, and the device creates the textures and vertex buffers that are later bound back to it
// for drawing. New objects come back through out pointers beside an HRESULT, whose error values
// are composed by the macros here.
#define D3D_SDK_VERSION 31

#define D3DADAPTER_DEFAULT 0

#define D3DCREATE_FPU_PRESERVE               0x00000002L
#define D3DCREATE_MULTITHREADED              0x00000004L
// Valid only together with hardware vertex processing; a device is created with exactly one of the
// software, hardware and mixed flags below.
#define D3DCREATE_PUREDEVICE                 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING  0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING  0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING     0x00000080L

#define _FACD3D 0x876
// Severity 1 sets the top bit, which FAILED tests. D3DERR_INVALIDCALL, code 2156 or 0x86C, becomes
// 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Severity 0 keeps the value non-negative, so SUCCEEDED accepts it although it differs from
// D3D_OK.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)

#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT         MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION  MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG        MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION  MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG        MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS          MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER   MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE     MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE     MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER   MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE  MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR        MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND                   MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA                   MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST                 MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET             MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE               MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY           MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE              MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL                MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL          MAKE_D3DHRESULT(2157)
#define D3DERR_WASSTILLDRAWING            MAKE_D3DHRESULT(540)

#ifndef GUID_DEFINED
#define GUID_DEFINED
// The guard macro lets another header that tests the same name supply GUID first without a
// redefinition error.
typedef struct _GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
#endif
#ifndef PLATFORM_IID_DEFINED
#define PLATFORM_IID_DEFINED
typedef GUID IID;
typedef const IID& REFIID;
typedef GUID CLSID;
#endif

#ifndef __IUnknown_INTERFACE_DEFINED__
#define __IUnknown_INTERFACE_DEFINED__
// Virtual functions take their slots in declaration order and derived interfaces append theirs, so
// reordering or inserting a method here or below breaks callers that are not rebuilt.
struct IUnknown
{
    // On success the pointer stored in ppvObj carries its own reference, which the caller must
    // release.
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObj) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so delete through an interface pointer does not compile and Release stays the way
    // to let go. The same pattern repeats in each interface below.
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;
#endif

// Needed up front because the interfaces name each other: CreateDevice mentions IDirect3DDevice9
// before its definition.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;

// An incomplete type is enough, as Present only passes a pointer to it.
typedef struct _RGNDATA RGNDATA;

struct IDirect3D9 : public IUnknown
{
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    // The presentation parameters are not const because the call may write back values it settled,
    // such as a back buffer size requested as 0.
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

protected:
    ~IDirect3D9() = default;
};

// The device is a state machine: transforms, textures, render states and streams stay set until
// changed, and each draw call uses whatever is in force at that moment.
struct IDirect3DDevice9 : public IUnknown
{
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;

    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                            const RGNDATA* pDirtyRegion) = 0;

    // Levels of 0 asks for the full mip chain, so 256 x 64 gives 9 levels, halving the larger side
    // down to 1.
    virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                  D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                       IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;

    // Draw calls belong between BeginScene and EndScene, and the scene is ended before Present.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Count 0 with null pRects clears the whole viewport.
    virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                          DWORD Stencil) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
    virtual HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
    // SetLight only stores a light's description; it contributes nothing until enabled here.
    virtual HRESULT LightEnable(DWORD Index, BOOL Enable) = 0;
    virtual HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
    // Float-valued states travel as their bit pattern, not converted: 1.0f is passed as
    // 0x3F800000.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;

    // The texture handed back has gained a reference, so a caller that saves and restores bindings
    // must release it.
    virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
    // A null texture unbinds the stage.
    virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;

    // Counts primitives, not vertices: 10 triangles read 30 vertices as a list but 12 as a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
    // Reads vertices straight from caller memory and leaves stream 0 unset, so a vertex buffer
    // must be bound again before the next DrawPrimitive.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                    const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                           UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                           const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;

    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual HRESULT GetFVF(DWORD* pFVF) = 0;
    // Stride is the distance in bytes between vertices and has to agree with the layout given to
    // SetFVF.
    virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                    UINT Stride) = 0;
    virtual HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                    UINT* pStride) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

struct IDirect3DResource9 : public IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual DWORD SetPriority(DWORD PriorityNew) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    ~IDirect3DResource9() = default;
};

// The type that texture binding works with. GetTexture returns this base, so check GetType before
// casting down to a concrete texture.
struct IDirect3DBaseTexture9 : public IDirect3DResource9
{
    virtual DWORD SetLOD(DWORD LODNew) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    virtual void GenerateMipSubLevels() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    // A null pRect locks the whole level. Rows in the returned memory are Pitch bytes apart, and
    // the pointer is valid only until UnlockRect for the same level.
    virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect(UINT Level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* pDirtyRect) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9
{
    // Offset and size are in bytes; 0 for both locks the entire buffer.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

// Plain pointer aliases: they do no reference counting, so AddRef and Release remain manual.
typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DResource9* LPDIRECT3DRESOURCE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;

// The Direct3D object; NULL for an SDK version other than D3D_SDK_VERSION or when no display or OpenGL context
// of the needed level is available.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
