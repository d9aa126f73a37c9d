#include "actors/zmvoCameraReturnState.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCameraOverviewState.h"
#include "shell/zmvoScreenMetrics.h"

#include <new>

namespace
{
const float kLongestReturn = 6000.0f; // camera time after which the return ends wherever the gaze is
} // namespace

zmvoCameraReturnState* zmvoCameraReturnState::s_pInstance = nullptr;

zmvoCameraReturnState::zmvoCameraReturnState() : m_fTimer(0.0f) {}

zmvoCameraReturnState::~zmvoCameraReturnState() {}

zmvoCameraReturnState* zmvoCameraReturnState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCameraReturnState;
    return s_pInstance;
}

void zmvoCameraReturnState::Enter(zmvoCamera* pCamera)
{
    m_fTimer = 0.0f;
    // Without a target the gaze is already home, and the next update ends the return.
    const Vec3 vStart = pCamera->m_pTarget != nullptr ? pCamera->m_pTarget->GetPosition() : Vec3(0.0f, 0.0f, 0.0f);
    pCamera->CreateLookAtVehicle(vStart);
}

void zmvoCameraReturnState::Execute(zmvoCamera* pCamera, float fElapsed)
{
    if (m_fTimer > kLongestReturn)
    {
        pCamera->ChangeState(zmvoCameraOverviewState::Instance());
        return;
    }
    if (pCamera->SteerLookAtHome(fElapsed))
    {
        pCamera->ChangeState(zmvoCameraOverviewState::Instance());
    }
    else
    {
        const Vec3 vForce = zmvoCamera::ArrivalForce(*pCamera, Vec3(0.0f, m_fScreenHeight, 0.0f));
        pCamera->IntegrateSteering(vForce, fElapsed);
        pCamera->LookAtTarget();
    }
    // After a change the Exit has just cleared the timer and the next Enter clears it again.
    m_fTimer += fElapsed;
}

void zmvoCameraReturnState::Exit(zmvoCamera* pCamera)
{
    pCamera->DeleteLookAtVehicle();
    m_fTimer = 0.0f;
}
