// The engine: runs the screen saver on a thread of its own, in its render window, on its Direct3D device.
#pragma once

#include <windows.h>

#include "engine/zmvoFrameTimer.h"
#include "shell/zmvoHolder.h"
#include "shell/zmvoRelaxed.h"

class zmvoEngine
{
  public:
    zmvoEngine();
    ~zmvoEngine();

    // The engine thread: guards against a second running instance, then runs the engine and shuts it down.
    // The parameter is ignored.
    static DWORD WINAPI InitialThreadProc(void* pParameter);

    // Registers the class, creates the render window, initialises and runs the message pump with its frames.
    // 1 when it stops before the pump, 0 when the class cannot be registered and after the pump.
    int mainProc();

    // Builds the device and the scene; 1 on success, 0 at the first failing step (nothing is released here).
    int DoInit();
    // One frame; 0 when the stop flag is set, which ends the pump.
    int DoFrame();
    // Releases whatever start-up made; runs once, after the pump, whatever mainProc returned.
    void DoShutdown();

    static LRESULT CALLBACK FullScreenWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChildWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);

    // Advances the day/night level by one frame for the "Alternate" (iAlternate, below 0: no cycle) and
    // "Ambient" (iAmbient, percent) settings; returns the ambient colour to set, an opaque grey.
    DWORD AdvanceAmbient(int iAlternate, int iAmbient);

    float m_fAmbientLevel;     // the day/night level of the ambient light
    float m_fAmbientStep;      // the level's change per frame; its sign flips at each turn
    HWND m_hWnd;               // the render window; empty until it exists
    HINSTANCE m_hInstance;     // the program's instance, set by WinMain
    zmvoRelaxed<bool> m_bStop; // set by the settings dialog, read by every frame

  private:
    zmvoFrameTimer m_FrameTimer; // the frame's clock, started by the first frame
};

extern zmvoHolder<zmvoEngine> swEngine;

// The time step handed to the updates: the previous frame's milliseconds x 0.03; 0.6 before the first frame.
extern float m_fElapsedTime;
// Never changed: the characters are always drawn through the shading effect.
extern bool m_bUseSkinningEffect;
