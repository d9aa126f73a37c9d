// D3DX effect framework: effects, parameters, techniques and passes (the early D3DX 9 interface, Begin, Pass and
// End, without BeginPass, EndPass or CommitChanges).
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
#include <d3d9.h>

// A parameter or technique of an effect: a handle the effect handed out, or its name.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO
{
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef enum _D3DXINCLUDE_TYPE
{
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
    D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

struct ID3DXInclude
{
    virtual HRESULT Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                         UINT* pBytes) = 0;
    virtual HRESULT Close(LPCVOID pData) = 0;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

struct ID3DXEffectPool : public IUnknown
{
};
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

struct ID3DXEffect : public IUnknown
{
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;

    // A top-level parameter (hParameter NULL) by name; NULL when there is none.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // D3D_OK when every pass of the technique runs on the device.
    virtual HRESULT ValidateTechnique(D3DXHANDLE hTechnique) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE hTechnique) = 0;

    // Values reach the draws that follow, within a pass as well. An array setter with more elements than the
    // parameter holds writes nothing and fails.
    virtual HRESULT SetInt(D3DXHANDLE hParameter, INT n) = 0;
    virtual HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetVectorArray(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) = 0;
    // A parameter of fewer rows or columns than 4 takes the upper-left part of the matrix.
    virtual HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) = 0;
    // The texture a sampler of the effect names; it reaches the sampler's stage at Pass.
    virtual HRESULT SetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) = 0;

    // Begin records the device state the technique changes, Pass applies one pass, End restores what Begin
    // recorded. The state is always saved: Flags are read as 0.
    virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
    virtual HRESULT Pass(UINT Pass) = 0;
    virtual HRESULT End() = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

// Compiles an effect text of SrcDataLen bytes (no terminating zero needed) for the device. On failure *ppEffect is
// NULL and the messages are on standard error and, when ppCompilationErrors is not NULL, in a buffer there.
HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors);
