// A Zib: a small steered character that wanders the desktop, claims the icons it passes, walks to them and kicks
// them, keeps away from Mavo and now and then stands idle; herd members and lamp carriers alike.
#pragma once

#include "actors/zmvoStateMachine.h"
#include "steering/zmvoVehicle.h"
#include <d3d9.h>
#include <d3dx9.h>

class zmvoPath;
class zmvoSkinnedMesh;
struct IconBody;

// World units: one per screen pixel, the desktop in the plane y = 0, x across the screen, z towards its top. An
// icon's world position is its body's position times 10. The walk area is the rectangle |x| <= m_fHalfWidth - 8,
// |z| <= m_fHalfDepth - 8, its border inside.
class zmvoZib : public zmvoVehicle
{
  public:
    // Draws the wander limit, the first animation frame and the start position from rand, in that order; with a
    // device, copies the cached "Zib_05.ms3d" prototype (made first when the cache has none). The wander state is
    // current without its Enter. Without a device the Zib has an empty mesh and steers all the same.
    explicit zmvoZib(IDirect3DDevice9* pDevice);
    ~zmvoZib() override;

    zmvoZib(const zmvoZib&) = delete;
    zmvoZib& operator=(const zmvoZib&) = delete;

    // Draws the Zib inside the scene: plain from the processor-skinned vertices, or lit through the effect by the
    // lantern and every lamp. Composes m_matWorld first.
    virtual void Render(bool bPlain);
    // One step: the current state's Execute, then the animation frame to the mesh (skinned on the processor too
    // with bUpdateCpuSkin). Only fElapsed and bUpdateCpuSkin are read; touches no device unless bUpdateCpuSkin.
    virtual void Update(float fTime, float fElapsed, void* pObstacles, zmvoPath* pPath, bool bFirst, bool bSecond,
                        bool bUpdateCpuSkin);

    void ChangeState(zmvoState<zmvoZib>* pNewState);

    // The vehicle's defaults, then the Zib's tuning: mass 1, speed 0, maximum force 1, maximum speed 5, radius 38.
    void Reset();

    // Squared distance (x, y and z) to the light manager's reference point below 18000, or above 20000.
    bool IsNearMavo() const;
    bool IsFarFromMavo() const;
    // The first claimed icon within a horizontal squared distance below 600, or fallen below a height of -20
    // world units at any distance; false without a claim.
    bool HasReachedIcon();
    // Claims the first free icon of the icon list within a horizontal squared distance below 5000.
    bool ClaimNearbyIcon();
    // Past frame 62, kicks the first claimed icon away from the Zib with a random rise and drops the claim; true
    // once the frame is past 76, kick or not.
    bool KickIcon();
    bool IsOutsideWalkArea() const;
    bool IsInsideWalkAreaX(Vec3 vPoint) const;
    bool IsInsideWalkAreaZ(Vec3 vPoint) const;

    // What the wander, flee and go-to-icon states add to their force: a push away from the first overlapping
    // vehicle of the vehicle list, or else the avoidance of the soonest neighbour; nothing with an empty list.
    Vec3 CollisionAvoidanceForce(float fElapsed);
    // The frame advance of a state that did not hand over: m_fFrame moves by fStep; past the state's end frame it
    // goes back to the start frame, or stays at the end frame with bHoldAtEnd.
    void AdvanceFrame(const zmvoState<zmvoZib>& state, float fStep, bool bHoldAtEnd);
    // m_matWorld from the scale, the frame and the position: RotationY(pi/2) x [forward; up; side] x S x T.
    void ComposeWorldMatrix();
    // The icon's position in world units: its body's position times 10.
    static Vec3 IconPosition(const IconBody& icon);
    // The whole part of 120 + 40 x r / 32767 for the next draw r of rand: 120 to 160, 160 only for r = 32767.
    static int DrawWanderLimit();
    // m_fScreenHeight / (fDivisor x fRadius), and 1 for a mesh that has no extent (nothing drawn, nothing divided).
    static float ScaleForRadius(float fDivisor, float fRadius);

    IDirect3DDevice9* m_pDevice;                // not owned; empty for a Zib that is never drawn
    D3DXMATRIX m_matWorld;                      // composed at construction and by each Render; the lamps read it
    float m_fScale;                             // uniform scale of the model
    float m_fHalfWidth;                         // half extents of the walk area, set by the creator
    float m_fHalfDepth;                         //
    zmvoStateMachine<zmvoZib>* m_pStateMachine; // owned; empty only when no memory could be had for it
    int m_iWanderLimit;                         // 120..160: the wander count's limit before a new one is drawn
    int m_iWanderCount;                         // wander updates since the limit was drawn
    zmvoSkinnedMesh* m_pMesh;                   // own copy of the cached prototype; owned; empty without memory
    float m_fFrame;                             // animation frame, advanced by the states
};
