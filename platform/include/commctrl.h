// Common controls: the list view messages and the trackbar.
#pragma once

#include "windef.h"
#include "winuser.h"

// --- list view

typedef struct tagLVITEMA
{
    // Says which other fields take part in a call; LVIF_TEXT selects pszText.
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    // Size of the caller's pszText buffer in characters, terminator included, when text is being
    // fetched.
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

// For LVM_GETITEMRECT the caller stores one of these in the RECT's left member before sending; the
// reply then overwrites it.
#define LVIR_BOUNDS             0
#define LVIR_ICON               1
#define LVIR_LABEL              2
#define LVIR_SELECTBOUNDS       3
// clang-format on

// --- trackbar

#define TRACKBAR_CLASSA "msctls_trackbar32"

// clang-format off
#define TBS_HORZ                0x0000
#define TBS_BOTH                0x0008
#define TBS_NOTICKS             0x0010

#define TBM_GETPOS              (WM_USER)
#define TBM_GETRANGEMIN         (WM_USER + 1)
#define TBM_GETRANGEMAX         (WM_USER + 2)
#define TBM_SETPOS              (WM_USER + 5)
// Packs both ends into lParam as 16-bit words, minimum low; the two separate messages below take a
// full value each.
#define TBM_SETRANGE            (WM_USER + 6)
#define TBM_SETRANGEMIN         (WM_USER + 7)
#define TBM_SETRANGEMAX         (WM_USER + 8)

// Arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL.
#define TB_LINEUP               0
#define TB_LINEDOWN             1
#define TB_PAGEUP               2
#define TB_PAGEDOWN             3
#define TB_THUMBPOSITION        4
#define TB_THUMBTRACK           5
#define TB_TOP                  6
#define TB_BOTTOM               7
#define TB_ENDTRACK             8

#define ICC_BAR_CLASSES         0x00000004
// clang-format on

typedef struct tagINITCOMMONCONTROLSEX
{
    // Must hold sizeof(INITCOMMONCONTROLSEX) before the call, as the structure's version check.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
