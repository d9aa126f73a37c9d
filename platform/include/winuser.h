// Windows, messages, input, dialogs, message boxes, icons and text drawing.
#pragma once

#include "windef.h"

extern "C" {

// --- formatting and system metrics

// --- windows, classes, messages and input

// --- dialogs and controls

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
