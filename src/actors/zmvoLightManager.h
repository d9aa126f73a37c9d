// The scene's Direct3D lights and the helmeted Zibs that carry its lamps: light 0 is Mavo's lantern, lights 1..n
// the spot lamps on the carriers' heads; also the reference point every Zib flees from.
#pragma once

#include "shell/zmvoHolder.h"
#include "steering/Vec3.h"
#include <d3d9.h>
#include <d3dx9.h>

#include <map>

class zmvoSkinnedMesh;
class zmvoZib;

class zmvoLightManager
{
  public:
    // At most this many lamp carriers: with the lantern, the eight lights a device has.
    static const int kMaxLamps = 7;
    // Joint 6 of the Zib model is the head that carries the lamp and the helmet.
    static const int kHeadJoint = 6;

    // No device, no helmet, no carriers; light 0 is the lantern's point light at the origin.
    zmvoLightManager();
    // Releases the lamps, then deletes the helmet.
    virtual ~zmvoLightManager();

    zmvoLightManager(const zmvoLightManager&) = delete;
    zmvoLightManager& operator=(const zmvoLightManager&) = delete;

    // Keeps the device, releases earlier lamps, enables light 0 and, for a count of 1 to 7, loads the helmet and
    // makes that many carriers with spot (or point) lights, enabling lights 1..count. Any other count gives no
    // lamps at all.
    void CreateLamps(IDirect3DDevice9* pDevice, int iCount, bool bSpot);
    // Deletes the carriers and switches their lights and light 0 off, on the device while there is one.
    void ReleaseLamps();
    // Lets go of the device, which is about to be released; later releases touch no device.
    void ForgetDevice();

    // Updates each carrier, moves its lamp onto its head and hands every light to the device, light 0 last.
    void Update(float fTime, float fElapsed);
    // Draws each carrier and its helmet, in map order.
    void Render();
    // The helmet on one carrier, always lit by its own light; after the carrier's Render has set its world.
    void RenderHelmet(zmvoZib* pCarrier);

    // The lamp light for a carrier at vPosition: spot (the engine's choice) or point.
    static D3DLIGHT9 LampLight(bool bSpot, Vec3 vPosition);
    // Where the lamp sits and where it shines for a head pose (joint 6's current matrix) under a carrier's world:
    // the point (40, 40, 0) of the head and the head's y axis, normalised; straight down for a degenerate pose.
    static void PlaceLamp(const D3DXMATRIX& matHead, const D3DXMATRIX& matWorld, D3DLIGHT9* pLight);
    // The helmet's uniform scale for a helmet of bounding radius fRadius (model units): 768 / (22 x fRadius), the
    // look of a 768-line screen on every screen, since the carrier's scale already follows the screen; 1 for a
    // helmet without extent.
    static float HelmetScale(float fRadius);

    IDirect3DDevice9* m_pDevice;              // not owned; empty before CreateLamps and after ForgetDevice
    zmvoSkinnedMesh* m_pHelmetMesh;           // own copy of the helmet prototype; owned; empty without lamps
    float m_fHelmetScale;                     // the helmet model's scale before the carrier's own
    D3DLIGHT9 m_light0;                       // the lantern light; Mavo's Render writes its position
    bool m_bPlainDraw;                        // written by the frame before every update; the carriers' draw flag
    Vec3 m_vMavoPosition;                     // the reference point: Mavo's position as the frame last copied it
    std::map<zmvoZib*, D3DLIGHT9> m_mapLamps; // owned carriers by pointer; place i (from 1) owns device light i
};

// The one light manager, made at static initialisation and deleted once at process exit.
extern zmvoHolder<zmvoLightManager> swLightManager;
