// The view camera: a steered vehicle whose position is the eye, run by its state machine through the overview of
// the desktop, the glide of the gaze onto a character, the flight around it and the return.
#pragma once

#include "actors/zmvoStateMachine.h"
#include "shell/zmvoHolder.h"
#include "steering/zmvoVehicle.h"
#include <d3dx9.h>

#include <vector>

class zmvoWaypointPath;

// World units: x to the right, z towards the top of the screen, y up, the desktop in the plane y = 0; H below is the
// screen height. The camera is never in the vehicle list; it picks its target from that list.
class zmvoCamera : public zmvoVehicle
{
  public:
    // Overview state current (without its Enter), identity view; the first update parks the eye at (0, H, 0).
    zmvoCamera();
    ~zmvoCamera() override;

    // One update of the state machine; fElapsed is the camera time, "Camera Speed" times the frame's time step.
    void Update(float fElapsed);
    void ChangeState(zmvoState<zmvoCamera>* pNewState);

    // The translation by minus the eye, then the rotation by minus the angles; recomputed on every call.
    const D3DXMATRIX* GetViewMatrix();
    void SetEye(float x, float y, float z);
    // Radians. Pitch turns the gaze down from the horizon, yaw turns it from +z towards +x.
    void SetAngles(float fPitch, float fYaw, float fRoll);
    // Eye at from, gaze along to - from, no roll.
    void SetLookFromTo(Vec3 vFrom, Vec3 vTo);
    // Looks from the camera's position at the look-at vehicle, else at the target, else at the origin.
    void LookAtTarget();

    // The flight path (radius 20, open) and the shares of "Free Camera Delay" and the screen height that decide
    // when a flight starts and ends. The first form reads the setting.
    void SetPath(std::vector<Vec3>& vPoints);
    void SetPath(std::vector<Vec3>& vPoints, int iFreeCameraDelay);

    // True while the overview must go on. Counts calls: once the overview share has run out, each call selects the
    // next vehicle of the list until one lies near the centre; it becomes the target. With nothing to fly to (no
    // path, no vehicle in the list) the overview goes on.
    bool WaitForTarget();
    // True when the follow share has run out (counted in calls) and the target is near the centre. Needs a target.
    bool IsFollowTimeUp();

    // The force that brings vehicle to rest at vTarget: nothing within 5 units, full speed from 17 x its maximum
    // speed away, slowing in between. Uses nothing of the camera.
    static Vec3 ArrivalForce(const zmvoVehicle& vehicle, Vec3 vTarget);

    // The look-at vehicle carries the point looked at while it glides between the origin and the target.
    void CreateLookAtVehicle(const Vec3& vPosition);
    void DeleteLookAtVehicle();
    // One step of the look-at vehicle towards the target, true once within a squared distance of 10 of it. Needs a
    // target.
    bool SteerLookAtToTarget(float fElapsed);
    // One step of the look-at vehicle towards the origin, true (without moving) once within a squared distance of 2.
    bool SteerLookAtHome(float fElapsed);

    // Sets the position to (0, H, 0), straight above the desktop's centre.
    void Park();
    // Whether v lies strictly within H / 2 of the origin, all three coordinates counted.
    bool IsNearCentre(const zmvoVehicle& v) const;

    zmvoStateMachine<zmvoCamera>* m_pStateMachine; // owned; empty only when no memory could be had for it
    zmvoWaypointPath* m_pPath;                     // owned; empty until SetPath
    float m_fOverviewShare;                        // 1 - m_fFollowShare
    float m_fFollowShare;                          // "Free Camera Delay" x 0.01
    float m_fCentreRadiusSq;                       // (H x 0.5) squared
    Vec3 m_vEye;                                   // kept by SetEye
    float m_fPitch;                                // kept by SetAngles, radians
    float m_fYaw;
    float m_fRoll;
    zmvoVehicle* m_pTarget; // a vehicle of the list, not owned; empty in the overview or when there is none
    zmvoVehicle* m_pLookAt; // owned; exists only in the focus and return states
    D3DXMATRIX m_matView;
    D3DXMATRIX m_matTranslation; // by minus the eye
    D3DXMATRIX m_matRotation;    // by minus the angles
    float m_fOverviewTimer;      // calls of WaitForTarget x 0.001 since the last target was found
    float m_fFollowTimer;        // calls of IsFollowTimeUp x 0.001 since the last flight ended
};

// The one camera, made at static initialisation and deleted once at process exit.
extern zmvoHolder<zmvoCamera> swCamera;
