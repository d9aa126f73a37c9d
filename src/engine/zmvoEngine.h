// The engine: runs the screen saver on a thread of its own, in its render window, on its Direct3D device.
#pragma once

#include <windows.h>

#include "shell/zmvoHolder.h"
#include "shell/zmvoRelaxed.h"

class zmvoEngine
{
  public:
    zmvoEngine();
    ~zmvoEngine();

    // The engine thread: guards against a second running instance, then runs the engine. The parameter is
    // ignored.
    static DWORD WINAPI InitialThreadProc(void* pParameter);

    float m_fAmbientLevel;       // the day/night level of the ambient light
    float m_fAmbientStep;        // the level's change per frame; its sign flips at each turn
    HWND m_hWnd;                 // the render window; empty until it exists
    HINSTANCE m_hInstance;       // the program's instance, set by WinMain
    zmvoRelaxed<bool> m_bStop;   // set by the settings dialog, read by every frame
};

extern zmvoHolder<zmvoEngine> swEngine;
