// The wander state: roaming, claiming, and the draw that sends a Zib idle.
#include "actors/zmvoZibWanderState.h"

#include "actors/zmvoZib.h"
#include "actors/zmvoZibFleeState.h"
#include "actors/zmvoZibGoToIconState.h"
#include "actors/zmvoZibIdleState.h"

#include <new>

zmvoZibWanderState* zmvoZibWanderState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 1.7f;
}

zmvoZibWanderState::zmvoZibWanderState()
{
    m_fStartFrame = 1.0f;
    m_fSecondFrame = 1.0f;
    m_fEndFrame = 24.0f;
}

zmvoZibWanderState::~zmvoZibWanderState() {}

zmvoZibWanderState* zmvoZibWanderState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoZibWanderState;
    return s_pInstance;
}

void zmvoZibWanderState::Enter(zmvoZib* pZib)
{
    pZib->m_fFrame = m_fStartFrame;
}

void zmvoZibWanderState::Execute(zmvoZib* pZib, float fElapsed)
{
    if (pZib->IsNearMavo())
    {
        pZib->ChangeState(zmvoZibFleeState::Instance());
        return;
    }
    if (pZib->ClaimNearbyIcon())
    {
        pZib->ChangeState(zmvoZibGoToIconState::Instance());
        return;
    }
    // The count is reset only here, so the count that passes the limit is always the old limit + 1: the Zib goes
    // idle when the new limit is no greater than the old one.
    ++pZib->m_iWanderCount;
    if (pZib->m_iWanderCount > pZib->m_iWanderLimit)
    {
        const int iReached = pZib->m_iWanderCount;
        pZib->m_iWanderLimit = zmvoZib::DrawWanderLimit();
        pZib->m_iWanderCount = 0;
        if (iReached > pZib->m_iWanderLimit)
        {
            pZib->ChangeState(zmvoZibIdleState::Instance());
            return;
        }
    }

    Vec3 vForce = pZib->WanderForce(fElapsed);
    vForce.y = 0.0f;
    vForce += pZib->CollisionAvoidanceForce(fElapsed);
    if (pZib->IsOutsideWalkArea())
        vForce = pZib->SeekForce(Vec3(0.0f, 0.0f, 0.0f));
    pZib->IntegrateSteering(vForce, fElapsed);
    pZib->AdvanceFrame(*this, kFrameStep, false);
}

void zmvoZibWanderState::Exit(zmvoZib* pZib)
{
    pZib->SetSpeed(0.0f);
}
