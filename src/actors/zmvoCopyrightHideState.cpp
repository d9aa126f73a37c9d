/*
 * Adds up frame milliseconds without drawing, then hands over to the fade, whose last Exit has
 * already turned it to fade in. The timer lives in the one shared object, so Enter has to clear it
 * before each wait.
 */
#include "actors/zmvoCopyrightHideState.h"

#include "actors/zmvoCopyright.h"
#include "actors/zmvoCopyrightFadeState.h"

#include <new>

namespace
{
const float kHiddenMs = 72000.0f;
} // namespace

zmvoCopyrightHideState* zmvoCopyrightHideState::s_pInstance = nullptr;

zmvoCopyrightHideState::zmvoCopyrightHideState() : m_fTimer(0.0f) {}

zmvoCopyrightHideState::~zmvoCopyrightHideState() {}

zmvoCopyrightHideState* zmvoCopyrightHideState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCopyrightHideState;
    return s_pInstance;
}

void zmvoCopyrightHideState::Enter(zmvoCopyright*)
{
    m_fTimer = 0.0f;
}

void zmvoCopyrightHideState::Execute(zmvoCopyright* pOwner, float fElapsed)
{
    m_fTimer += fElapsed;
    // At 16 ms a frame, 4500 frames reach exactly 72000; the 4501st makes the change.
    if (m_fTimer > kHiddenMs)
        pOwner->ChangeState(zmvoCopyrightFadeState::Instance());
}

void zmvoCopyrightHideState::Exit(zmvoCopyright*) {}
