// The idle state: the idle animation, played once.
#include "actors/zmvoZibIdleState.h"

#include "actors/zmvoZib.h"
#include "actors/zmvoZibFleeState.h"
#include "actors/zmvoZibWanderState.h"

#include <new>

zmvoZibIdleState* zmvoZibIdleState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 0.9f;
const float kLastFrame = 146.0f; // the idle ends once the animation has passed it
} // namespace

zmvoZibIdleState::zmvoZibIdleState()
{
    m_fStartFrame = 78.0f;
    m_fEndFrame = 147.0f;
}

zmvoZibIdleState::~zmvoZibIdleState() {}

zmvoZibIdleState* zmvoZibIdleState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoZibIdleState;
    return s_pInstance;
}

void zmvoZibIdleState::Enter(zmvoZib* pZib)
{
    pZib->m_fFrame = m_fStartFrame;
}

// The Zib stands: the wander or go-to-icon state it came from stopped it on leaving.
void zmvoZibIdleState::Execute(zmvoZib* pZib, float)
{
    if (pZib->IsNearMavo())
    {
        pZib->ChangeState(zmvoZibFleeState::Instance());
        return;
    }
    if (pZib->m_fFrame > kLastFrame)
    {
        pZib->ChangeState(zmvoZibWanderState::Instance());
        return;
    }
    pZib->AdvanceFrame(*this, kFrameStep, true);
}

void zmvoZibIdleState::Exit(zmvoZib*) {}
