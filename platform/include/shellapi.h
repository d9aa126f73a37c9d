// Shell file information and icon extraction.
#pragma once

#include "windef.h"

typedef struct _SHFILEINFOA
{
    // With SHGFI_ICON the caller owns this icon and must destroy it.
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
} SHFILEINFOA;

// clang-format off
#define SHGFI_LARGEICON         0x000000000
// SHGFI_LARGEICON is 0, so testing for it with & never succeeds; large is the absence of this bit.
#define SHGFI_SMALLICON         0x000000001
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON              0x000000100
#define SHGFI_DISPLAYNAME       0x000000200
#define SHGFI_TYPENAME          0x000000400
// clang-format on

extern "C"
{

DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo,
                                UINT uFlags);
// An nIconIndex of -1 with both arrays NULL asks only for the number of icons.
UINT WINAPI ExtractIconExA(LPCSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons);
}
