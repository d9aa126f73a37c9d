// Mavo, the caretaker: a steered character with a lantern who wanders the desktop, walks to the place of the last
// icon that fell off the world, and puts it back there.
#pragma once

#include "actors/zmvoStateMachine.h"
#include "steering/zmvoVehicle.h"
#include <d3d9.h>
#include <d3dx9.h>

class zmvoPath;
class zmvoSkinnedMesh;

// World units: one per screen pixel, the desktop in the plane y = 0, x across the screen, z towards its top. The
// walk area is the rectangle |x| <= m_fHalfWidth - 8, |z| <= m_fHalfDepth - 8, its border inside.
class zmvoMavo : public zmvoVehicle
{
  public:
    // Joints of the body model that carry his lights: the head, and the finger of the right hand that holds the
    // lantern.
    static constexpr int kHeadJoint = 6;
    static constexpr int kLanternJoint = 20;
    // No fallen icon is being carried back.
    static constexpr unsigned short kNoIcon = 0xFFFF;

    // With a device, puts "lantern.ms3d" and "Mavo_06.ms3d" into the model cache (once per run) and copies their
    // prototypes; scales the body to a drawn bounding radius of a ninth of the screen height; stands at a random
    // point within 200 units of the centre with the wander state current, without its Enter. Without a device he
    // has empty meshes and steers all the same.
    explicit zmvoMavo(IDirect3DDevice9* pDevice);
    // Deletes the state machine and the two mesh copies.
    ~zmvoMavo() override;

    zmvoMavo(const zmvoMavo&) = delete;
    zmvoMavo& operator=(const zmvoMavo&) = delete;

    // Draws him inside the scene: plain from the processor-skinned vertices, or lit through the effect by every
    // lamp and his own head and lantern lights, with the lantern in his hand; the lit draw also moves the scene's
    // light 0 to the lantern. Composes m_matWorld first.
    virtual void Render(bool bPlain);
    // One step: the current state's Execute, then the animation frame to the body (skinned on the processor too
    // with bUpdateCpuSkin). Only fElapsed and bUpdateCpuSkin are read; the lantern is never animated.
    virtual void Update(float fTime, float fElapsed, void* pObstacles, zmvoPath* pPath, bool bFirst, bool bSecond,
                        bool bUpdateCpuSkin);
    // The lantern, upright 36 units below the lantern joint, of its own fixed size, lit by nothing but the device's
    // fixed-function state; pLight is handed to its draw. Needs the lantern joint: a body without it has no lantern.
    void RenderLantern(const D3DXVECTOR4* pLight);

    void ChangeState(zmvoState<zmvoMavo>* pNewState);

    // The vehicle's defaults, then his tuning (mass 1, speed 0, maximum force 1, maximum speed 5, radius 38) and no
    // target.
    void Reset();

    // Within 10 units (all three axes) of ReachableTarget.
    bool IsNearTarget() const;
    // Takes the last record of the fallen list as his target: its identifier and its item's initial place on the
    // desktop. The record stays in the fallen list. False when the list is empty.
    bool PickFallenIcon();
    // Once the frame is past 36, hands the target icon back to HandBackPlace (once: the target is cleared); true
    // once the frame is past 49.
    bool RecycleIcon();
    // Strictly beyond the margin of the walk area on either axis.
    bool IsOutsideWalkArea() const;

    // Where he walks to for the target: m_vTarget clamped into the walk area. An icon laid out at the screen's
    // edge may lie beyond the margin, where he turns back; he fetches it from the nearest point he can stand on,
    // and the icon still goes back to m_vTarget itself.
    Vec3 ReachableTarget() const;
    // Where the target icon goes back to: its own place whenever the ground lies under it, the edge's included. A
    // place beyond the ground's edge (an icon laid out beyond the screen) would drop it off the world at once, again
    // and again, and keep him from every other fallen icon: such an icon goes back where he stands, ReachableTarget.
    Vec3 HandBackPlace() const;
    // The frame advance of a state that did not hand over: m_fFrame moves by fStep, and past the state's end frame
    // it goes back to exactly the start frame.
    void AdvanceFrame(const zmvoState<zmvoMavo>& state, float fStep);
    // m_matWorld from the scale, the frame and the position: RotationY(pi/2) x [forward; up; side] x S x T.
    void ComposeWorldMatrix();
    // m_fScreenHeight / (9 x fRadius), and 1 for a body without extent: nothing to draw, nothing divided.
    static float ScaleForRadius(float fRadius);

    IDirect3DDevice9* m_pDevice;                 // not owned; empty for a Mavo that is never drawn
    D3DXMATRIX m_matWorld;                       // composed at construction and by each Render
    float m_fScale;                              // uniform scale of the body model
    float m_fHalfWidth;                          // half extents of the walk area: half the screen
    float m_fHalfDepth;                          //
    zmvoStateMachine<zmvoMavo>* m_pStateMachine; // owned; empty only when no memory could be had for it
    zmvoSkinnedMesh* m_pBodyMesh;                // own copy of the "Mavo_06.ms3d" prototype; owned
    zmvoSkinnedMesh* m_pLanternMesh;             // own copy of the "lantern.ms3d" prototype; owned
    unsigned short m_uTargetIconID;              // the fallen icon being carried back; kNoIcon when none
    Vec3 m_vTarget;                              // that icon's initial place (x, 0, z); the origin when none
    float m_fFrame;                              // the body's animation frame, advanced by the states
};
