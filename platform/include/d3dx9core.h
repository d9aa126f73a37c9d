// D3DX core: result codes, buffers, font and sprite.
#pragma once

#include "d3dx9math.h"
#include <d3d9.h>

// ---------------------------------------------------------------------------------------------------------------
// Result codes of D3DX (facility 0x876, codes from 2900)

#define D3DXERR_CANNOTMODIFYINDEXBUFFER ((HRESULT)0x88760B54L)
#define D3DXERR_INVALIDMESH             ((HRESULT)0x88760B55L)
#define D3DXERR_CANNOTATTRSORT          ((HRESULT)0x88760B56L)
#define D3DXERR_SKINNINGNOTSUPPORTED    ((HRESULT)0x88760B57L)
#define D3DXERR_TOOMANYINFLUENCES       ((HRESULT)0x88760B58L)
#define D3DXERR_INVALIDDATA             ((HRESULT)0x88760B59L)
#define D3DXERR_LOADEDMESHASNODATA      ((HRESULT)0x88760B5AL)
#define D3DXERR_DUPLICATENAMEDFRAGMENT  ((HRESULT)0x88760B5BL)
#define D3DXERR_CANNOTREMOVELASTITEM    ((HRESULT)0x88760B5CL)

// ---------------------------------------------------------------------------------------------------------------
// Buffer: a block of bytes handed out by D3DX (adjacency, compiler messages).

struct ID3DXBuffer : public IUnknown
{
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zeroed buffer of NumBytes bytes.
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// ---------------------------------------------------------------------------------------------------------------
// Sprite: textured rectangles in back-buffer pixels (origin top-left, y down).

#define D3DXSPRITE_DONOTSAVESTATE          (1 << 0)
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE (1 << 1)
#define D3DXSPRITE_OBJECTSPACE             (1 << 2)
#define D3DXSPRITE_BILLBOARD               (1 << 3)
#define D3DXSPRITE_ALPHABLEND              (1 << 4)
#define D3DXSPRITE_SORT_TEXTURE            (1 << 5)
#define D3DXSPRITE_SORT_DEPTH_FRONTTOBACK  (1 << 6)
#define D3DXSPRITE_SORT_DEPTH_BACKTOFRONT  (1 << 7)

struct ID3DXSprite : public IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* pTransform) = 0;
    // The sprite transform (row vectors) applied to sprite-space points (x, y, 0, 1).
    virtual HRESULT SetTransform(const D3DXMATRIX* pTransform) = 0;
    virtual HRESULT Begin(DWORD Flags) = 0;
    // Texel (i, j) of the source rectangle (NULL: the whole texture) lands on sprite-space point
    // (i, j) - centre + position; the texel colour is multiplied by Color.
    virtual HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                         const D3DXVECTOR3* pPosition, D3DCOLOR Color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXSprite* LPD3DXSPRITE;

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite);

// ---------------------------------------------------------------------------------------------------------------
// Font: text drawn with a face of the system's fonts.

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

typedef struct _D3DXFONT_DESCA
{
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
} D3DXFONT_DESCA, *LPD3DXFONT_DESCA;

struct ID3DXFont : public IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* pDesc) = 0;
    virtual HRESULT PreloadTextA(LPCSTR pString, INT Count) = 0;
    // Draws Count characters of pString (-1: up to the terminating zero) into pRect with the DT_ flags
    // (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM, DT_SINGLELINE, DT_WORDBREAK, DT_NOCLIP, DT_CALCRECT),
    // glyph coverage times Color, alpha-blended over the back buffer. Returns the text height in pixels, 0 on
    // failure. pSprite may be NULL (the font then draws on its own). Leaves every device state as it was.
    virtual INT DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                          D3DCOLOR Color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// Height < 0: the em height in pixels; > 0: the cell height. A face that is not installed is replaced by the
// closest installed face; the call does not fail for a missing face.
HRESULT WINAPI D3DXCreateFontA(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality, DWORD PitchAndFamily,
                               LPCSTR pFaceName, LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontIndirectA(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont);
