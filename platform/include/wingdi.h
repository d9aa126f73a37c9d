// GDI: device contexts, bitmaps, DIB sections, brushes, blits, fonts and text.
#pragma once

#include "windef.h"

// Declares the drawing interface with C linkage, built around device contexts. The usual path is
// to create a memory DC, select a bitmap into it with SelectObject, draw or fill pixels, and copy
// the result to another DC with BitBlt or StretchBlt. SelectObject hands back the object it
// displaced, which callers put back before they delete their own object or the DC. DIB sections
// add direct access to the pixels through a pointer.
extern "C"
{

// --- device capabilities
// clang-format off
#define HORZRES     8
#define VERTRES     10
#define BITSPIXEL   12
#define PLANES      14
#define LOGPIXELSX  88
#define LOGPIXELSY  90
// clang-format on

// The screen's values for any DC, memory DCs included.
int WINAPI GetDeviceCaps(HDC hdc, int index);

// --- bitmaps, DIB sections, brushes, blits, fonts and text

typedef struct tagBITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// Blue comes first in memory, the reverse of COLORREF, so a COLORREF cannot be copied over one as
// it stands.
typedef struct tagRGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    // A positive height means the rows run bottom-up, a negative one top-down with the top row
    // first.
    LONG biHeight;
    WORD biPlanes;
    // Rows of a DIB are padded to 4 bytes: 10 pixels of 24 bits are 30 bytes of data but take
    // ((240 + 31) / 32) * 4 = 32.
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    // Only the first entry of the colour table. A 256-colour bitmap needs room for 255 more
    // RGBQUADs behind the structure.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
// Packing to 2 keeps this at the 14 bytes it has in a BMP file; with natural alignment bfSize
// would move to offset 4 and the size grow to 16.
typedef struct tagBITMAPFILEHEADER
{
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

#define LF_FACESIZE 32

typedef struct tagLOGFONTA
{
    // Negative asks for a character height, positive for a cell height that includes the internal
    // leading.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;

// clang-format off
#define SRCCOPY             0x00CC0020u
#define SRCPAINT            0x00EE0086u
#define SRCAND              0x008800C6u
#define SRCINVERT           0x00660046u
#define PATCOPY             0x00F00021u
#define PATINVERT           0x005A0049u
#define DSTINVERT           0x00550009u
#define BLACKNESS           0x00000042u
#define WHITENESS           0x00FF0062u

#define BI_RGB              0
#define DIB_RGB_COLORS      0

#define TRANSPARENT         1
#define OPAQUE              2
// An error result, not a colour: RGB leaves the top byte zero and so cannot produce it.
#define CLR_INVALID         0xFFFFFFFFu

#define FW_DONTCARE         0
#define FW_THIN             100
#define FW_NORMAL           400
#define FW_BOLD             700

#define ANSI_CHARSET            0
#define DEFAULT_CHARSET         1
#define OUT_DEFAULT_PRECIS      0
#define CLIP_DEFAULT_PRECIS     0
#define DEFAULT_QUALITY         0
#define NONANTIALIASED_QUALITY  3
#define ANTIALIASED_QUALITY     4
#define DEFAULT_PITCH           0
#define FF_DONTCARE             0
// clang-format on

HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// The address stored through ppvBits belongs to the bitmap and must not be used once DeleteObject
// has freed it.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
}
