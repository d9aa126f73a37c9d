// The engine: runs the screen saver on a thread of its own, in its render window, on its Direct3D device.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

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

    // The vertex processing that the device's caps allow: D3DCREATE_HARDWARE_VERTEXPROCESSING when the device
    // processes vertices itself (and then its shaders must be at least pixel 1.1 and vertex 2.0), otherwise
    // D3DCREATE_SOFTWARE_VERTEXPROCESSING without any shader test. 0 when the shaders fall short.
    static DWORD ChooseVertexProcessing(const D3DCAPS9& caps);

    // Advances the day/night level by one frame for the "Alternate" (iAlternate, below 0: no cycle) and
    // "Ambient" (iAmbient, percent) settings; returns the ambient colour to set, an opaque grey.
    DWORD AdvanceAmbient(int iAlternate, int iAmbient);

    float m_fAmbientLevel;     // the day/night level of the ambient light
    float m_fAmbientStep;      // the level's change per frame; its sign flips at each turn
    HWND m_hWnd;               // the render window; empty until it exists
    HINSTANCE m_hInstance;     // the program's instance, set by WinMain
    zmvoRelaxed<bool> m_bStop; // set by the settings dialog, read by every frame
    IDirect3D9* m_pD3D;        // the Direct3D object; empty until start-up makes it, emptied at shut-down
    IDirect3DDevice9* m_pDevice; // the device; empty until start-up makes it, emptied at shut-down

  private:
    zmvoFrameTimer m_FrameTimer; // the frame's clock, started by the first frame
};

extern zmvoHolder<zmvoEngine> swEngine;

// The time step handed to the updates: the previous frame's milliseconds x 0.03; 0.6 before the first frame.
extern float m_fElapsedTime;
// Never changed: the characters are always drawn through the shading effect.
extern bool m_bUseSkinningEffect;
