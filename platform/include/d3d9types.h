// Direct3D 9: structures, enumerations and constants.
#pragma once

#include <windows.h>

// Four 8-bit channels in one word, alpha highest: opaque red is 0xFFFF0000.
typedef DWORD D3DCOLOR;

// Each channel keeps only its low 8 bits, so 256 becomes 0, not 255.
#define D3DCOLOR_ARGB(a, r, g, b) \
    ((D3DCOLOR)((((a) & 0xff) << 24) | (((r) & 0xff) << 16) | (((g) & 0xff) << 8) | ((b) & 0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)
// Scaling truncates, so 0.5 gives 127. Components belong in 0 to 1: 1.5 gives 382, which the mask
// cuts to 126.
#define D3DCOLOR_COLORVALUE(r, g, b, a) \
    D3DCOLOR_RGBA((DWORD)((r) * 255.f), (DWORD)((g) * 255.f), (DWORD)((b) * 255.f), (DWORD)((a) * 255.f))

typedef struct _D3DVECTOR
{
    float x;
    float y;
    float z;
} D3DVECTOR;

typedef struct _D3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
} D3DCOLORVALUE;

typedef struct _D3DRECT
{
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
} D3DRECT;

// Row-vector convention: a point p is transformed as p x M; _41.._43 hold the translation.
typedef struct _D3DMATRIX
{
    // Both views share the same 16 floats, row by row: m[3][0] is _41, the x translation.
    union {
        struct
        {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
} D3DMATRIX;
