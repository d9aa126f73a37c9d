// The flee state: the run away from the reference point.
#include "actors/zmvoZibFleeState.h"

#include "actors/zmvoLightManager.h"
#include "actors/zmvoZib.h"
#include "actors/zmvoZibWanderState.h"

#include <new>

zmvoZibFleeState* zmvoZibFleeState::s_pInstance = nullptr;

namespace
{
const float kFrameStep = 0.4f;
}

zmvoZibFleeState::zmvoZibFleeState()
{
    m_fStartFrame = 25.0f;
    m_fEndFrame = 39.0f;
}

zmvoZibFleeState::~zmvoZibFleeState() {}

zmvoZibFleeState* zmvoZibFleeState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoZibFleeState;
    return s_pInstance;
}

void zmvoZibFleeState::Enter(zmvoZib* pZib)
{
    pZib->m_fFrame = m_fStartFrame;
}

void zmvoZibFleeState::Execute(zmvoZib* pZib, float fElapsed)
{
    if (pZib->IsFarFromMavo())
    {
        pZib->ChangeState(zmvoZibWanderState::Instance());
        return;
    }
    // The whole offset from Mavo is the wanted velocity; the integration clips it to the top speed.
    zmvoLightManager* pLights = swLightManager.Get();
    const Vec3 vMavo = pLights != nullptr ? pLights->m_vMavoPosition : Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 vPosition = pZib->GetPosition();
    Vec3 vForce = (vPosition - vMavo) - pZib->GetVelocity();
    vForce.y = 0.0f;
    vForce += pZib->CollisionAvoidanceForce(fElapsed);
    // Both tests are made; against the edge the Zib turns back towards the middle, Mavo or not.
    const bool bInsideX = pZib->IsInsideWalkAreaX(vPosition);
    const bool bInsideZ = pZib->IsInsideWalkAreaZ(vPosition);
    if (!bInsideX || !bInsideZ)
        vForce = pZib->SeekForce(Vec3(0.0f, 0.0f, 0.0f));
    pZib->IntegrateSteering(vForce, fElapsed);
    pZib->AdvanceFrame(*this, kFrameStep, false);
}

// A Zib that stops fleeing keeps its speed.
void zmvoZibFleeState::Exit(zmvoZib*) {}
