// Windows, messages, input, dialogs, message boxes, icons and text drawing.
#pragma once

#include "windef.h"

#include <cstdarg>

extern "C" {

// --- formatting and system metrics
// Windows' own conversions (no floating point); at most 1024 bytes written, the zero included.
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12

int WINAPI GetSystemMetrics(int nIndex);

// --- windows, classes, messages and input

// --- dialogs and controls
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Modal: returns the value given to EndDialog, or -1 when the template is missing or no display can be opened.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam);

// --- message boxes

// --- icons, text drawing, system parameters and window search

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

typedef struct _ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
BOOL WINAPI DestroyIcon(HICON hIcon);
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);

}
