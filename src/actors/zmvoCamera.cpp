#include "actors/zmvoCamera.h"

#include "actors/zmvoCameraOverviewState.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"
#include "steering/zmvoVehicleList.h"
#include "steering/zmvoWaypointPath.h"

#include <cmath>
#include <new>

// Without memory for it the holder stays empty and owns nothing, rather than static initialisation throwing.
zmvoHolder<zmvoCamera> swCamera(new (std::nothrow) zmvoCamera);

namespace
{
const float kPathRadius = 20.0f;
const float kTimerStep = 0.001f;      // the call-count timers move by this much per call
const float kArrivalRadius = 5.0f;    // no arrival force within this distance
const float kArrivalSlowing = 17.0f;  // full speed from this many times the maximum speed away
const float kTargetReachedSq = 10.0f; // the look-at vehicle is on the target
const float kHomeReachedSq = 2.0f;    // the look-at vehicle is back at the origin
} // namespace

zmvoCamera::zmvoCamera()
    : m_pStateMachine(nullptr), m_pPath(nullptr), m_fOverviewShare(1.0f), m_fFollowShare(0.0f), m_fCentreRadiusSq(0.0f),
      m_fPitch(0.0f), m_fYaw(0.0f), m_fRoll(0.0f), m_pTarget(nullptr), m_pLookAt(nullptr), m_fOverviewTimer(0.0f),
      m_fFollowTimer(0.0f)
{
    D3DXMatrixIdentity(&m_matView);
    D3DXMatrixIdentity(&m_matTranslation);
    D3DXMatrixIdentity(&m_matRotation);
    SetEye(0.0f, 0.0f, 0.0f);
    SetAngles(0.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&m_matView, &m_matTranslation, &m_matRotation);
    // During static initialisation the screen metrics are still 0; the first update parks the eye properly.
    SetPosition(Vec3(0.0f, m_fScreenHeight, 0.0f));
    m_pStateMachine = new (std::nothrow) zmvoStateMachine<zmvoCamera>(this);
    if (m_pStateMachine != nullptr)
        m_pStateMachine->SetCurrentState(zmvoCameraOverviewState::Instance());
}

zmvoCamera::~zmvoCamera()
{
    delete m_pLookAt;
    delete m_pStateMachine;
    delete m_pPath;
}

void zmvoCamera::Update(float fElapsed)
{
    if (m_pStateMachine != nullptr)
        m_pStateMachine->Update(fElapsed);
}

void zmvoCamera::ChangeState(zmvoState<zmvoCamera>* pNewState)
{
    if (m_pStateMachine != nullptr)
        m_pStateMachine->ChangeState(pNewState);
}

const D3DXMATRIX* zmvoCamera::GetViewMatrix()
{
    D3DXMatrixMultiply(&m_matView, &m_matTranslation, &m_matRotation);
    return &m_matView;
}

void zmvoCamera::SetEye(float x, float y, float z)
{
    m_vEye = Vec3(x, y, z);
    D3DXMatrixTranslation(&m_matTranslation, -x, -y, -z);
}

void zmvoCamera::SetAngles(float fPitch, float fYaw, float fRoll)
{
    m_fPitch = fPitch;
    m_fYaw = fYaw;
    m_fRoll = fRoll;
    D3DXMATRIX matRoll, matYaw, matPitch;
    D3DXMatrixRotationZ(&matRoll, -fRoll);
    D3DXMatrixRotationY(&matYaw, -fYaw);
    D3DXMatrixRotationX(&matPitch, -fPitch);
    D3DXMatrixMultiply(&m_matRotation, &matRoll, &matYaw);
    D3DXMatrixMultiply(&m_matRotation, &m_matRotation, &matPitch);
}

void zmvoCamera::SetLookFromTo(Vec3 vFrom, Vec3 vTo)
{
    SetEye(vFrom.x, vFrom.y, vFrom.z);
    const Vec3 d = vTo - vFrom;
    const float fYaw = std::atan2(d.x, d.z);
    const float fPitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    SetAngles(fPitch, fYaw, 0.0f);
}

void zmvoCamera::LookAtTarget()
{
    Vec3 vPoint(0.0f, 0.0f, 0.0f);
    if (m_pLookAt != nullptr)
        vPoint = m_pLookAt->GetPosition();
    else if (m_pTarget != nullptr)
        vPoint = m_pTarget->GetPosition();
    SetLookFromTo(GetPosition(), vPoint);
}

void zmvoCamera::SetPath(std::vector<Vec3>& vPoints)
{
    SetPath(vPoints, swSettings->GetFreeCameraDelay());
}

void zmvoCamera::SetPath(std::vector<Vec3>& vPoints, int iFreeCameraDelay)
{
    // In float a delay of 0 gives an overview share of exactly 1 and a delay of 100 one of exactly 0, the two
    // values WaitForTarget treats apart.
    m_fFollowShare = static_cast<float>(iFreeCameraDelay) * 0.01f;
    m_fOverviewShare = 1.0f - m_fFollowShare;
    const float fRadius = m_fScreenHeight * 0.5f;
    m_fCentreRadiusSq = fRadius * fRadius;
    delete m_pPath;
    m_pPath = new (std::nothrow) zmvoWaypointPath(static_cast<int>(vPoints.size()), vPoints.data(), kPathRadius, false);
}

bool zmvoCamera::WaitForTarget()
{
    // Nothing to fly along: the overview goes on as with a delay of 0.
    if (m_pPath == nullptr)
        return true;
    zmvoVehicleList* pList = swVehicleList.Get();
    if (m_fOverviewShare == 1.0f)
        return true;
    if (m_fOverviewShare == 0.0f)
    {
        // Whatever its distance from the centre; but with no vehicle there is no one to look at.
        if (pList == nullptr)
            return true;
        pList->SelectNext();
        return pList->m_pSelectedVehicle == nullptr;
    }

    m_fOverviewTimer += kTimerStep;
    if (!(m_fOverviewTimer > m_fOverviewShare))
        return true;
    // The timer stays above the share until a target is found, so each later call tries the next vehicle.
    if (pList == nullptr)
        return true;
    pList->SelectNext();
    zmvoVehicle* pSelected = pList->m_pSelectedVehicle;
    if (pSelected == nullptr)
    {
        m_pTarget = nullptr;
        return true;
    }
    if (!IsNearCentre(*pSelected))
        return true;
    m_pTarget = pSelected;
    m_fOverviewTimer = 0.0f;
    return false;
}

bool zmvoCamera::IsFollowTimeUp()
{
    m_fFollowTimer += kTimerStep;
    // Once the share has run out the timer keeps growing, and the flight ends as soon as the target is near.
    if (m_fFollowTimer > m_fFollowShare && IsNearCentre(*m_pTarget))
    {
        m_fFollowTimer = 0.0f;
        return true;
    }
    return false;
}

Vec3 zmvoCamera::ArrivalForce(const zmvoVehicle& vehicle, Vec3 vTarget)
{
    const Vec3 vOffset = vTarget - vehicle.GetPosition();
    const float d = vOffset.Length();
    if (d <= kArrivalRadius)
        return Vec3(0.0f, 0.0f, 0.0f);
    const float fRamped = d * (1.0f / kArrivalSlowing);
    const float fMaxSpeed = vehicle.GetMaxSpeed();
    const float fSpeed = fRamped < fMaxSpeed ? fRamped : fMaxSpeed;
    const Vec3 vDesired = vOffset * fSpeed;
    return Vec3(vDesired.x / d, vDesired.y / d, vDesired.z / d) - vehicle.GetVelocity();
}

void zmvoCamera::CreateLookAtVehicle(const Vec3& vPosition)
{
    // Only one glides at a time.
    DeleteLookAtVehicle();
    m_pLookAt = new (std::nothrow) zmvoVehicle;
    if (m_pLookAt == nullptr)
        return;
    m_pLookAt->Reset();
    m_pLookAt->SetPosition(vPosition);
    m_pLookAt->SetMass(2.0f);
    m_pLookAt->SetMaxForce(0.1f);
    m_pLookAt->SetSpeed(0.0f);
    m_pLookAt->SetMaxSpeed(0.6f);
}

void zmvoCamera::DeleteLookAtVehicle()
{
    if (m_pLookAt != nullptr)
        delete m_pLookAt;
    m_pLookAt = nullptr;
}

bool zmvoCamera::SteerLookAtToTarget(float fElapsed)
{
    // A look-at vehicle that could not be made has nothing to glide: the gaze is on the target at once.
    if (m_pLookAt == nullptr)
        return true;
    const Vec3 vTarget = m_pTarget->GetPosition();
    m_pLookAt->IntegrateSteering(ArrivalForce(*m_pLookAt, vTarget), fElapsed);
    return (m_pLookAt->GetPosition() - vTarget).LengthSquared() < kTargetReachedSq;
}

bool zmvoCamera::SteerLookAtHome(float fElapsed)
{
    if (m_pLookAt == nullptr)
        return true;
    if (m_pLookAt->GetPosition().LengthSquared() < kHomeReachedSq)
        return true;
    m_pLookAt->IntegrateSteering(ArrivalForce(*m_pLookAt, Vec3(0.0f, 0.0f, 0.0f)), fElapsed);
    return false;
}

void zmvoCamera::Park()
{
    SetPosition(Vec3(0.0f, m_fScreenHeight, 0.0f));
}

bool zmvoCamera::IsNearCentre(const zmvoVehicle& v) const
{
    return v.GetPosition().LengthSquared() < m_fCentreRadiusSq;
}
