// Direct3D 9: device capabilities.
#pragma once

#include "d3d9types.h"
#include <windows.h>

// Holds the capability report of a Direct3D 9 device and the flag bits for reading part of it.
// D3DCAPS9 is one flat record that embeds the two smaller shader 2.0 records by value, so it owns
// no pointers and can be copied as a block. Some fields are numeric limits to compare against,
// others are masks to test with a bitwise AND. The defines are grouped by the field they belong
// to, and a bit has meaning in that field alone: 0x00000002L appears in four of the groups.
typedef struct _D3DVSHADERCAPS2_0
{
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
} D3DVSHADERCAPS2_0;

typedef struct _D3DPSHADERCAPS2_0
{
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
    INT NumInstructionSlots;
} D3DPSHADERCAPS2_0;

// Field order, types and sizes form the binary layout shared with the Direct3D runtime, so
// inserting, removing or reordering a member shifts what is read from those behind it.
typedef struct _D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    // Packed as a tagged version, with 0xFFFE in the high word and major and minor in the low
    // bytes, so 2.0 reads 0xFFFE0200. PixelShaderVersion carries 0xFFFF instead, so the two fields
    // cannot be compared with each other.
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
} D3DCAPS9;

// VertexProcessingCaps
#define D3DVTXPCAPS_TEXGEN                   0x00000001L
#define D3DVTXPCAPS_MATERIALSOURCE7          0x00000002L
#define D3DVTXPCAPS_DIRECTIONALLIGHTS        0x00000008L
#define D3DVTXPCAPS_POSITIONALLIGHTS         0x00000010L
#define D3DVTXPCAPS_LOCALVIEWER              0x00000020L
#define D3DVTXPCAPS_TWEENING                 0x00000040L
#define D3DVTXPCAPS_TEXGEN_SPHEREMAP         0x00000100L
// Unlike its neighbours, this bit reports a limitation when it is set.
#define D3DVTXPCAPS_NO_TEXGEN_NONLOCALVIEWER 0x00000200L

// DevCaps
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY  0x00000010L
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040L
#define D3DDEVCAPS_TEXTUREVIDEOMEMORY   0x00000200L
#define D3DDEVCAPS_DRAWPRIMTLVERTEX     0x00000400L
#define D3DDEVCAPS_CANRENDERAFTERFLIP   0x00000800L
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT  0x00010000L
#define D3DDEVCAPS_PUREDEVICE           0x00100000L
// Numerically below the entry before it, so the list is not sorted; check the whole group before
// adding a value.
#define D3DDEVCAPS_HWRASTERIZATION      0x00080000L

// PrimitiveMiscCaps
#define D3DPMISCCAPS_MASKZ            0x00000002L
#define D3DPMISCCAPS_CULLNONE         0x00000010L
#define D3DPMISCCAPS_CULLCW           0x00000020L
#define D3DPMISCCAPS_CULLCCW          0x00000040L
#define D3DPMISCCAPS_COLORWRITEENABLE 0x00000080L
#define D3DPMISCCAPS_BLENDOP          0x00000800L

// TextureCaps
#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001L
// A set bit is a restriction to power-of-two texture sizes, so code must test for its absence
// before using other sizes.
#define D3DPTEXTURECAPS_POW2        0x00000002L
#define D3DPTEXTURECAPS_ALPHA       0x00000004L
#define D3DPTEXTURECAPS_MIPMAP      0x00004000L

// TextureAddressCaps
#define D3DPTADDRESSCAPS_WRAP   0x00000001L
#define D3DPTADDRESSCAPS_MIRROR 0x00000002L
#define D3DPTADDRESSCAPS_CLAMP  0x00000004L
#define D3DPTADDRESSCAPS_BORDER 0x00000008L
