// The engine: runs the screen saver on a thread of its own, in its render window, on its Direct3D device.
#pragma once

#include "engine/zmvoFrameTimer.h"
#include "shell/zmvoHolder.h"
#include "shell/zmvoRelaxed.h"
#include "steering/Vec3.h"
#include <d3d9.h>
#include <d3dx9.h>
#include <tokamak.h>

#include <vector>

#include <windows.h>

struct DesktopItem;
class zmvoMavo;
class zmvoPhysicsIconWrapper;
class zmvoZibHerd;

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

    // The overview: the eye m_fScreenHeight above the desktop's centre looking straight down onto the desktop
    // plane, the screen's top towards +z. Start-up's first view.
    static D3DXMATRIX OverviewView();

    // The "Lights Number" setting bounded to the seven lamps the scene has lights for: 0..7.
    static int ClampLightsNumber(int iLightsNumber);

    // Advances the day/night level by one frame for the "Alternate" (iAlternate, below 0: no cycle) and
    // "Ambient" (iAmbient, percent) settings; returns the ambient colour to set, an opaque grey.
    DWORD AdvanceAmbient(int iAlternate, int iAmbient);

    // The desktop's physics world (zmvoEnginePhysics.cpp): sizes and creates the simulator, gives every item its
    // identifier and an icon and a title body dropping from above, then adds the fixed bodies.
    void TokamakInit();
    // The same over the given wrapper and items; the one above hands it the program's own.
    void TokamakInit(zmvoPhysicsIconWrapper& wrapper, std::vector<DesktopItem>& vItems);
    // The ground under the screen rectangle and four further fixed boxes, none of which closes an edge.
    void CreateGroundAndWalls();
    // Every icon and title body in play as a see-through wire box.
    void RenderPhysicsDebug();
    // The simulator's size record for n desktop items: room for every pair of their 2n bodies and the fixed five.
    static neSimulatorSizeInfo DesktopSizeInfo(size_t n);

    // The camera half (zmvoEngineCamera.cpp): the camera's flight path, a rectangle at half the screen height above
    // the desktop's corners, closed by its first point again, for a screen of the given size.
    static std::vector<Vec3> CameraPathPoints(float fScreenWidth, float fScreenHeight);
    // Hands the path for this screen to the one camera.
    void InitCamera();
    // The frame's camera step: its update by "Camera Speed" times the time step, then its view for the device.
    void UpdateCamera();

    // Mavo's half (zmvoEngineMavo.cpp): Mavo made after the physics world, which his fetching needs; 0 when no
    // memory can be had for him. His frame step, which also hands his position to the light manager as the point
    // the Zibs flee from; his draw after the other characters.
    int InitMavo();
    void UpdateMavo(float fTime);
    void RenderMavo();

    // The characters' half (zmvoEngineActors.cpp): the herd made from the settings, 0 when no memory can be had for
    // it; every character in the vehicle list in the order the steering and the camera take them; the herd's frame
    // step and draw; its end at shut-down.
    int InitHerd();
    void RegisterVehicles();
    void UpdateHerd(float fTime);
    void RenderHerd();
    void ShutdownHerd();

    // The lights' half (zmvoEngineLights.cpp): the "Lights Number" lamp carriers with their spot lamps; their frame
    // step and draw; their release at shut-down while the device still exists.
    void InitLamps();
    void UpdateLamps(float fTime);
    void RenderLamps();
    void ShutdownLamps();

    // The credits half (zmvoEngineCredits.cpp): the credits picture loaded from Mavo's model, which Mavo's
    // construction puts into the model cache; 0 when the model is not there, which ends start-up.
    int InitCredits();
    // The frame's step of the credits overlay, inside the scene: its update with the frame's milliseconds, which
    // draws it. Full screen only: a preview never shows the credits.
    void UpdateCredits(DWORD dwFrameTime);

    float m_fAmbientLevel;       // the day/night level of the ambient light
    float m_fAmbientStep;        // the level's change per frame; its sign flips at each turn
    zmvoRelaxed<HWND> m_hWnd;    // the render window; empty until it exists; the settings dialog reads it
    HINSTANCE m_hInstance;       // the program's instance, set by WinMain
    zmvoRelaxed<bool> m_bStop;   // set by the settings dialog, read by every frame
    IDirect3D9* m_pD3D;          // the Direct3D object; empty until start-up makes it, emptied at shut-down
    IDirect3DDevice9* m_pDevice; // the device; empty until start-up makes it, emptied at shut-down
    ID3DXFont* m_pFont;          // the frame-time text's font; empty until start-up makes it, emptied at shut-down
    zmvoMavo* m_pMavo;           // Mavo; empty until start-up makes him; kept to the end of the process
    zmvoZibHerd* m_pZibHerd;     // the herd; empty until start-up makes it, deleted and emptied at shut-down
    neSimulator* m_pSimulator;   // the physics world; the icon wrapper owns it, shut-down only forgets it
    neAllocatorDefault m_Allocator;
    neAnimatedBody* m_pGroundAndWalls[5]; // the fixed bodies, the ground first; freed at shut-down

  private:
    zmvoFrameTimer m_FrameTimer; // the frame's clock, started by the first frame
};

extern zmvoHolder<zmvoEngine> swEngine;

// The time step handed to the updates: the previous frame's milliseconds x 0.03; 0.6 before the first frame.
extern float m_fElapsedTime;
// Never changed: the characters are always drawn through the shading effect.
extern bool m_bUseSkinningEffect;
