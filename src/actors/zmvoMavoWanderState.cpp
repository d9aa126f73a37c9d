// The wander state: roaming with the others until the fallen list holds an icon.
#include "actors/zmvoMavoWanderState.h"

#include "actors/zmvoMavo.h"
#include "actors/zmvoMavoGoToIconState.h"
#include "steering/zmvoVehicleList.h"

#include <new>

// Until a fallen icon turns up, each update sums a wandering force and an avoidance force, steers
// Mavo by the result and moves his walking animation on. When one does, PickFallenIcon has already
// stored the target in Mavo, where the go-to-icon state reads it.
zmvoMavoWanderState* zmvoMavoWanderState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 0.45f;
const float kAvoidanceTime = 80.0f;
} // namespace

zmvoMavoWanderState::zmvoMavoWanderState()
{
    m_fStartFrame = 51.0f;
    m_fSecondFrame = 51.0f;
    m_fEndFrame = 107.0f;
}

zmvoMavoWanderState::~zmvoMavoWanderState() {}

zmvoMavoWanderState* zmvoMavoWanderState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoMavoWanderState;
    return s_pInstance;
}

void zmvoMavoWanderState::Enter(zmvoMavo* pMavo)
{
    pMavo->m_fFrame = m_fStartFrame;
}

void zmvoMavoWanderState::Execute(zmvoMavo* pMavo, float fElapsed)
{
    if (pMavo->PickFallenIcon())
    {
        pMavo->ChangeState(zmvoMavoGoToIconState::Instance());
        return;
    }

    Vec3 vForce = pMavo->WanderForce(fElapsed);
    vForce.y = 0.0f;
    // The list holds Mavo himself; both avoidances pass over the vehicle that runs them.
    zmvoVehicleList* pList = swVehicleList.Get();
    if (pList != nullptr && !pList->m_vVehicles.empty())
    {
        Vec3 vAvoid = pMavo->AvoidOverlapForce(0.0f, pList->m_vVehicles);
        // Neighbours are looked at only when nobody overlaps him, so getting clear of an overlap
        // comes first.
        if (vAvoid == Vec3Zero)
            vAvoid = pMavo->AvoidNeighboursForce(kAvoidanceTime * fElapsed, pList->m_vVehicles);
        vForce += vAvoid;
    }
    // Past the margin the pull to the centre replaces the whole force, avoidance included.
    if (pMavo->IsOutsideWalkArea())
        vForce = pMavo->SeekForce(Vec3(0.0f, 0.0f, 0.0f));
    pMavo->IntegrateSteering(vForce, fElapsed);
    // The step is per update, not per second: 51 + 125 x 0.45 = 107.25 passes 107, so the walk
    // restarts on the 125th update.
    pMavo->AdvanceFrame(*this, kFrameStep);
}

void zmvoMavoWanderState::Exit(zmvoMavo* pMavo)
{
    pMavo->SetSpeed(0.0f);
}
