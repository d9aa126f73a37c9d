// Common controls: the list view messages and the trackbar.
#pragma once

#include "windef.h"

// --- list view

typedef struct tagLVITEMA
{
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMA, *LPLVITEMA;

// clang-format off
#define LVM_FIRST               0x1000
#define LVM_GETITEMCOUNT        (LVM_FIRST + 4)
#define LVM_GETITEMRECT         (LVM_FIRST + 14)
#define LVM_GETITEMPOSITION     (LVM_FIRST + 16)
#define LVM_GETITEMTEXTA        (LVM_FIRST + 45)

#define LVIF_TEXT               0x0001

#define LVIR_BOUNDS             0
#define LVIR_ICON               1
#define LVIR_LABEL              2
#define LVIR_SELECTBOUNDS       3
// clang-format on

// --- trackbar
