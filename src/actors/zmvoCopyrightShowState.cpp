/*
 * Draws the opaque picture while adding up frame milliseconds, then returns to the fade, which
 * runs outward this time because its Exit flipped the direction before this state began.
 */
#include "actors/zmvoCopyrightShowState.h"

#include "actors/zmvoCopyright.h"
#include "actors/zmvoCopyrightFadeState.h"

#include <new>

namespace
{
const float kShownMs = 3000.0f;
} // namespace

zmvoCopyrightShowState* zmvoCopyrightShowState::s_pInstance = nullptr;

zmvoCopyrightShowState::zmvoCopyrightShowState() : m_fTimer(0.0f) {}

zmvoCopyrightShowState::~zmvoCopyrightShowState() {}

zmvoCopyrightShowState* zmvoCopyrightShowState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCopyrightShowState;
    return s_pInstance;
}

void zmvoCopyrightShowState::Enter(zmvoCopyright*)
{
    m_fTimer = 0.0f;
}

void zmvoCopyrightShowState::Execute(zmvoCopyright* pOwner, float fElapsed)
{
    m_fTimer += fElapsed;
    // Drawn ahead of the timer test because the fade's Enter draws nothing itself.
    pOwner->Render(1.0f);
    if (m_fTimer > kShownMs)
        pOwner->ChangeState(zmvoCopyrightFadeState::Instance());
}

void zmvoCopyrightShowState::Exit(zmvoCopyright*) {}
