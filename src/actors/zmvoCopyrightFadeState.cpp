#include "actors/zmvoCopyrightFadeState.h"

#include "actors/zmvoCopyright.h"
#include "actors/zmvoCopyrightHideState.h"
#include "actors/zmvoCopyrightShowState.h"

#include <new>

namespace
{
const float kFirstFadeStep = 0.01f; // the first fade-in, which runs without an Enter, takes 101 frames
const float kFadeStep = 0.035f;     // every later fade takes 29 frames
} // namespace

// Constant-initialised: the overlay's constructor asks for this state during static initialisation.
zmvoCopyrightFadeState* zmvoCopyrightFadeState::s_pInstance = nullptr;

zmvoCopyrightFadeState::zmvoCopyrightFadeState() : m_fStep(kFirstFadeStep), m_fAlpha(0.0f), m_bFadeIn(true) {}

zmvoCopyrightFadeState::~zmvoCopyrightFadeState() {}

zmvoCopyrightFadeState* zmvoCopyrightFadeState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCopyrightFadeState;
    return s_pInstance;
}

void zmvoCopyrightFadeState::Enter(zmvoCopyright*)
{
    if (m_bFadeIn)
    {
        m_fStep = kFadeStep;
        m_fAlpha = 0.0f;
    }
    else
    {
        m_fStep = -kFadeStep;
        m_fAlpha = 1.0f;
    }
}

void zmvoCopyrightFadeState::Execute(zmvoCopyright* pOwner, float)
{
    pOwner->Render(m_fAlpha);
    m_fAlpha += m_fStep;
    if (m_fAlpha > 1.0f)
        pOwner->ChangeState(zmvoCopyrightShowState::Instance());
    if (m_fAlpha < 0.0f)
        pOwner->ChangeState(zmvoCopyrightHideState::Instance());
}

void zmvoCopyrightFadeState::Exit(zmvoCopyright*)
{
    m_bFadeIn = !m_bFadeIn;
}
