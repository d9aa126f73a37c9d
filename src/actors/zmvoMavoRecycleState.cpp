// The recycle state: he stands while the animation plays and the icon goes back on the way.
#include "actors/zmvoMavoRecycleState.h"

#include "actors/zmvoMavo.h"
#include "actors/zmvoMavoWanderState.h"

#include <new>

zmvoMavoRecycleState* zmvoMavoRecycleState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 0.4f;
}

zmvoMavoRecycleState::zmvoMavoRecycleState()
{
    m_fStartFrame = 1.0f;
    m_fSecondFrame = 1.0f;
    m_fEndFrame = 50.0f;
}

zmvoMavoRecycleState::~zmvoMavoRecycleState() {}

zmvoMavoRecycleState* zmvoMavoRecycleState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoMavoRecycleState;
    return s_pInstance;
}

void zmvoMavoRecycleState::Enter(zmvoMavo* pMavo)
{
    pMavo->m_fFrame = m_fStartFrame;
}

void zmvoMavoRecycleState::Execute(zmvoMavo* pMavo, float)
{
    if (pMavo->RecycleIcon())
    {
        pMavo->ChangeState(zmvoMavoWanderState::Instance());
        return;
    }
    // No steering: the walk's Exit has stopped him, and he stands while he works.
    pMavo->AdvanceFrame(*this, kFrameStep);
}

void zmvoMavoRecycleState::Exit(zmvoMavo* pMavo)
{
    pMavo->SetSpeed(0.0f);
}
