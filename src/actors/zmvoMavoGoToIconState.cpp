// The go-to-icon state: straight for the fallen icon's place, neither wandering nor giving way to anyone.
#include "actors/zmvoMavoGoToIconState.h"

#include "actors/zmvoMavo.h"
#include "actors/zmvoMavoRecycleState.h"

#include <new>

zmvoMavoGoToIconState* zmvoMavoGoToIconState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 0.45f;
}

zmvoMavoGoToIconState::zmvoMavoGoToIconState()
{
    m_fStartFrame = 51.0f;
    m_fSecondFrame = 51.0f;
    m_fEndFrame = 107.0f;
}

zmvoMavoGoToIconState::~zmvoMavoGoToIconState() {}

zmvoMavoGoToIconState* zmvoMavoGoToIconState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoMavoGoToIconState;
    return s_pInstance;
}

void zmvoMavoGoToIconState::Enter(zmvoMavo* pMavo)
{
    pMavo->m_fFrame = m_fStartFrame;
}

void zmvoMavoGoToIconState::Execute(zmvoMavo* pMavo, float fElapsed)
{
    if (pMavo->IsNearTarget())
    {
        pMavo->ChangeState(zmvoMavoRecycleState::Instance());
        return;
    }
    // The place is clamped into the walk area, so that an icon laid out at the screen's edge is reached from its
    // border instead of being sought beyond the margin, where he would turn back to the centre each time.
    Vec3 vForce = pMavo->SeekForce(pMavo->ReachableTarget());
    vForce.y = 0.0f;
    if (pMavo->IsOutsideWalkArea())
        vForce = pMavo->SeekForce(Vec3(0.0f, 0.0f, 0.0f));
    pMavo->IntegrateSteering(vForce, fElapsed);
    pMavo->AdvanceFrame(*this, kFrameStep);
}

void zmvoMavoGoToIconState::Exit(zmvoMavo* pMavo)
{
    pMavo->SetSpeed(0.0f);
}
