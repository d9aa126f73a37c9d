// The kick state: the kick of the reached icon.
#include "actors/zmvoZibKickState.h"

#include "actors/zmvoZib.h"
#include "actors/zmvoZibWanderState.h"

#include <new>

zmvoZibKickState* zmvoZibKickState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 1.0f;
}

zmvoZibKickState::zmvoZibKickState()
{
    m_fStartFrame = 40.0f;
    m_fEndFrame = 77.0f;
}

zmvoZibKickState::~zmvoZibKickState() {}

zmvoZibKickState* zmvoZibKickState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoZibKickState;
    return s_pInstance;
}

void zmvoZibKickState::Enter(zmvoZib* pZib)
{
    pZib->m_fFrame = m_fStartFrame;
}

// The Zib stands while it kicks: the walk's Exit stopped it and nothing steers here. Mavo coming near ends the kick
// with the claim kept.
void zmvoZibKickState::Execute(zmvoZib* pZib, float)
{
    if (pZib->IsNearMavo())
    {
        pZib->ChangeState(zmvoZibWanderState::Instance());
        return;
    }
    if (pZib->KickIcon())
    {
        pZib->ChangeState(zmvoZibWanderState::Instance());
        return;
    }
    pZib->AdvanceFrame(*this, kFrameStep, false);
}

void zmvoZibKickState::Exit(zmvoZib*) {}
