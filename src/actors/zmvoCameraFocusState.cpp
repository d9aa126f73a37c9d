/*
 * Glides the camera's gaze from the origin onto the target. Enter creates the look-at vehicle,
 * each Execute steers it one step, and Exit deletes it. Arrival leads to the follow state, a
 * missing target back to the overview.
 */
#include "actors/zmvoCameraFocusState.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCameraFollowState.h"
#include "actors/zmvoCameraOverviewState.h"

#include <new>

zmvoCameraFocusState* zmvoCameraFocusState::s_pInstance = nullptr;

zmvoCameraFocusState::zmvoCameraFocusState() {}

zmvoCameraFocusState::~zmvoCameraFocusState() {}

zmvoCameraFocusState* zmvoCameraFocusState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCameraFocusState;
    return s_pInstance;
}

void zmvoCameraFocusState::Enter(zmvoCamera* pCamera)
{
    pCamera->CreateLookAtVehicle(Vec3(0.0f, 0.0f, 0.0f));
}

void zmvoCameraFocusState::Execute(zmvoCamera* pCamera, float fElapsed)
{
    // Without a target there is nothing to glide onto: back to looking down on the whole desktop.
    if (pCamera->m_pTarget == nullptr)
    {
        pCamera->ChangeState(zmvoCameraOverviewState::Instance());
        return;
    }
    // Reads the target's position, so the null check has to come first.
    if (pCamera->SteerLookAtToTarget(fElapsed))
    {
        pCamera->ChangeState(zmvoCameraFollowState::Instance());
        return;
    }
    // LookAtTarget looks from the camera's position, so the eye is parked before it.
    pCamera->Park();
    pCamera->LookAtTarget();
}

void zmvoCameraFocusState::Exit(zmvoCamera* pCamera)
{
    pCamera->DeleteLookAtVehicle();
}
