// The go-to-icon state: the walk to the claimed icon.
#include "actors/zmvoZibGoToIconState.h"

#include "actors/zmvoZib.h"
#include "actors/zmvoZibIdleState.h"
#include "actors/zmvoZibKickState.h"
#include "desktop/zmvoPhysicsIconWrapper.h"

#include <new>

zmvoZibGoToIconState* zmvoZibGoToIconState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 1.8f;
}

zmvoZibGoToIconState::zmvoZibGoToIconState()
{
    m_fStartFrame = 1.0f;
    m_fSecondFrame = 1.0f;
    m_fEndFrame = 24.0f;
}

zmvoZibGoToIconState::~zmvoZibGoToIconState() {}

zmvoZibGoToIconState* zmvoZibGoToIconState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoZibGoToIconState;
    return s_pInstance;
}

// The walk cycle of the wander state goes on without a jump.
void zmvoZibGoToIconState::Enter(zmvoZib*) {}

void zmvoZibGoToIconState::Execute(zmvoZib* pZib, float fElapsed)
{
    if (pZib->HasReachedIcon())
    {
        pZib->ChangeState(zmvoZibKickState::Instance());
        return;
    }
    zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
    IconBody* pIcon = pWrapper != nullptr ? pWrapper->FindIconClaimedBy(pZib) : nullptr;
    if (pIcon == nullptr)
    {
        pZib->ChangeState(zmvoZibIdleState::Instance());
        return;
    }
    // No test of Mavo or of the walk area: the Zib follows its icon wherever it goes.
    Vec3 vForce = (zmvoZib::IconPosition(*pIcon) - pZib->GetPosition()) - pZib->GetVelocity();
    vForce += pZib->CollisionAvoidanceForce(fElapsed);
    vForce.y = 0.0f;
    pZib->IntegrateSteering(vForce, fElapsed);
    pZib->AdvanceFrame(*this, kFrameStep, false);
}

void zmvoZibGoToIconState::Exit(zmvoZib* pZib)
{
    pZib->SetSpeed(0.0f);
}
