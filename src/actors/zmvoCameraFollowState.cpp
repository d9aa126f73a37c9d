/*
 * Flies the camera along its path while it looks at the target. Each Execute checks target and
 * path, counts the follow time, then steers and aims. When the time is up, the return state takes
 * over.
 */
#include "actors/zmvoCameraFollowState.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCameraOverviewState.h"
#include "actors/zmvoCameraReturnState.h"
#include "steering/zmvoWaypointPath.h"

#include <new>

zmvoCameraFollowState* zmvoCameraFollowState::s_pInstance = nullptr;

zmvoCameraFollowState::zmvoCameraFollowState() {}

zmvoCameraFollowState::~zmvoCameraFollowState() {}

zmvoCameraFollowState* zmvoCameraFollowState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCameraFollowState;
    return s_pInstance;
}

void zmvoCameraFollowState::Enter(zmvoCamera*) {}

void zmvoCameraFollowState::Execute(zmvoCamera* pCamera, float fElapsed)
{
    // Nothing to follow or nothing to fly along: back to the overview.
    if (pCamera->m_pTarget == nullptr || pCamera->m_pPath == nullptr)
    {
        pCamera->ChangeState(zmvoCameraOverviewState::Instance());
        return;
    }
    // Counts calls, so it runs once per update: a share of 0.5 lasts about 500 updates, then until
    // the target is near the centre.
    if (pCamera->IsFollowTimeUp())
    {
        pCamera->ChangeState(zmvoCameraReturnState::Instance());
        return;
    }
    const Vec3 vForce = pCamera->FollowPathForce(22.0f * fElapsed, *pCamera->m_pPath);
    pCamera->IntegrateSteering(vForce, fElapsed);
    // Aimed after the steering step, so the view starts from the new position.
    pCamera->LookAtTarget();
}

void zmvoCameraFollowState::Exit(zmvoCamera*) {}
