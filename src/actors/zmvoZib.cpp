// The Zib character: construction and tuning, the tests and actions its states call, its update and its draw.
#include "actors/zmvoZib.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCharacterPose.h"
#include "actors/zmvoLightManager.h"
#include "actors/zmvoZibWanderState.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "models/zmvoModelCache.h"
#include "models/zmvoSkinnedMesh.h"
#include "shell/zmvoScreenMetrics.h"
#include "steering/zmvoVehicleList.h"

#include <cmath>
#include <new>
#include <vector>

namespace
{
// Gives a Zib its body and its start, then serves the state machine that Update runs: the states
// read distances and walk limits here, ask for forces and move the frame, which Update then hands
// to the mesh. An icon is tied to a Zib only by the claimedBy field of its record. ClaimNearbyIcon
// sets it, HasReachedIcon and KickIcon look the icon up by it, and KickIcon clears it. Render
// lights the body from the positions held by the light manager, which Mavo's lantern and the lamps
// share.
const char kModelName[] = "Zib_05.ms3d";
const int kModelResource = 121;
const float kScaleDivisor = 28.0f;

// Squared distances: near is under about 134 units, far is over about 141. In the band between
// them both tests are false, so a Zib at the border does not flip from one answer to the other.
const float kNearMavoSq = 18000.0f;
const float kFarFromMavoSq = 20000.0f;
// Squares again: an icon is claimed within about 70.7 units and counts as reached within about
// 24.5.
const float kClaimSq = 5000.0f;
const float kReachedSq = 600.0f;
const float kFallenHeight = -20.0f; // world units: the icon has dropped below the ground
const float kKickFrame = 62.0f;
const float kKickOverFrame = 76.0f;
const float kKickSpeed = 11.0f; // physics units
const float kKickRise = 18.0f;  // world units, the largest
const float kWalkMargin = 8.0f;
const float kAmbientFactor = 4.2f;
const float kLampHeight = 40.0f; // where a lamp lights a Zib from, whatever the lamp's own height
const float kAvoidanceTime = 80.0f;

// fRange x r / 32767 for the next draw r of rand (0..32767): from 0 to fRange.
float RandomUpTo(float fRange)
{
    return fRange * static_cast<float>(rand()) / 32767.0f;
}

float HorizontalDistanceSq(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float MavoDistanceSq(const Vec3& vPosition)
{
    // Without a light manager Mavo is taken to stand at the origin. The distance counts all three
    // axes, unlike the icon tests.
    zmvoLightManager* pLights = swLightManager.Get();
    const Vec3 vMavo = pLights != NULL ? pLights->m_vMavoPosition : Vec3(0.0f, 0.0f, 0.0f);
    return (vPosition - vMavo).LengthSquared();
}

} // namespace

zmvoZib::zmvoZib(IDirect3DDevice9* pDevice)
    : m_pDevice(NULL), m_fScale(1.0f), m_fHalfWidth(0.0f), m_fHalfDepth(0.0f), m_pStateMachine(NULL), m_iWanderLimit(0),
      m_iWanderCount(0), m_pMesh(NULL), m_fFrame(0.0f)
{
    m_iWanderLimit = DrawWanderLimit();
    m_iWanderCount = 0;
    m_pDevice = pDevice;
    // A start frame between 15 and 30 keeps Zibs made together from moving in step.
    m_fFrame = 15.0f + RandomUpTo(15.0f);

    zmvoModelCache* pCache = swModelCache.Get();
    if (pDevice != NULL && pCache != NULL)
        pCache->AddModel(pDevice, kModelName, kModelResource);
    // Each Zib needs its own mesh object, because the animation frame and the ambient colour are
    // stored in it.
    m_pMesh = new (std::nothrow) zmvoSkinnedMesh;
    zmvoSkinnedMesh* pPrototype = pCache != NULL ? pCache->FindMesh(kModelName) : NULL;
    if (m_pMesh != NULL && pPrototype != NULL)
        *m_pMesh = *pPrototype;

    float fRadius = 0.0f;
    if (m_pMesh != NULL)
    {
        D3DXVECTOR3 vCentre;
        m_pMesh->ComputeBoundingSphere(&vCentre, &fRadius);
    }
    // For a screen height of 1120 and a model radius of 2 the scale is 1120 / (28 x 2) = 20.
    m_fScale = ScaleForRadius(kScaleDivisor, fRadius);

    Reset();
    // The origin is the screen's centre, so on a screen 1920 wide x = 1536 lies well past the
    // right edge at 960.
    SetPosition(Vec3(0.8f * m_fScreenWidth, 0.0f, RandomUpTo(m_fScreenHeight / 2.0f)));

    m_pStateMachine = new (std::nothrow) zmvoStateMachine<zmvoZib>(this);
    // No Enter runs here, so the wander limit and the frame set above stand.
    if (m_pStateMachine != NULL)
        m_pStateMachine->SetCurrentState(zmvoZibWanderState::Instance());

    // The lamps read the world matrix in the update that runs before the first draw: it already stands where the
    // Zib does.
    ComposeWorldMatrix();
}

zmvoZib::~zmvoZib()
{
    delete m_pMesh;
    delete m_pStateMachine;
}

void zmvoZib::Reset()
{
    zmvoVehicle::Reset();
    SetMass(1.0f);
    SetSpeed(0.0f);
    SetMaxForce(1.0f);
    SetMaxSpeed(5.0f);
    SetRadius(38.0f);
}

int zmvoZib::DrawWanderLimit()
{
    // The cast drops the fraction: 120 to 159, and 160 only on the highest draw.
    return static_cast<int>(120.0f + RandomUpTo(40.0f));
}

float zmvoZib::ScaleForRadius(float fDivisor, float fRadius)
{
    return CharacterScale(m_fScreenHeight, fDivisor, fRadius);
}

void zmvoZib::ChangeState(zmvoState<zmvoZib>* pNewState)
{
    if (m_pStateMachine != NULL)
        m_pStateMachine->ChangeState(pNewState);
}

void zmvoZib::Update(float, float fElapsed, void*, zmvoPath*, bool, bool, bool bUpdateCpuSkin)
{
    // The state goes first, so the mesh is posed with the frame this update has just set.
    if (m_pStateMachine != NULL)
        m_pStateMachine->Update(fElapsed);
    if (m_pMesh != NULL)
        m_pMesh->SetAnimationFrame(m_fFrame, bUpdateCpuSkin);
}

bool zmvoZib::IsNearMavo() const
{
    return MavoDistanceSq(GetPosition()) < kNearMavoSq;
}

bool zmvoZib::IsFarFromMavo() const
{
    return MavoDistanceSq(GetPosition()) > kFarFromMavoSq;
}

Vec3 zmvoZib::IconPosition(const IconBody& icon)
{
    if (icon.body == NULL)
        return Vec3(0.0f, 0.0f, 0.0f);
    // One physics unit is ten world units: a body at (3, 0, -2) lies at (30, 0, -20).
    const neV3 p = icon.body->GetPos();
    return Vec3(p[0] * 10.0f, p[1] * 10.0f, p[2] * 10.0f);
}

bool zmvoZib::HasReachedIcon()
{
    zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
    IconBody* pIcon = pWrapper != NULL ? pWrapper->FindIconClaimedBy(this) : NULL;
    if (pIcon == NULL)
        return false;
    const Vec3 vIcon = IconPosition(*pIcon);
    if (HorizontalDistanceSq(GetPosition(), vIcon) < kReachedSq)
        return true;
    // An icon that has dropped below the ground counts as reached too, which ends a walk to
    // something that is no longer there.
    return vIcon.y < kFallenHeight;
}

bool zmvoZib::ClaimNearbyIcon()
{
    zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
    if (pWrapper == NULL)
        return false;
    const Vec3 vPosition = GetPosition();
    for (IconBody& icon : pWrapper->GetIcons())
    {
        // A record without a body would read as lying at the origin and could be claimed there by
        // mistake.
        if (icon.claimedBy != NULL || icon.body == NULL)
            continue;
        // The first free icon in list order within range is taken, not the nearest.
        if (HorizontalDistanceSq(vPosition, IconPosition(icon)) < kClaimSq)
        {
            icon.claimedBy = this;
            return true;
        }
    }
    return false;
}

bool zmvoZib::KickIcon()
{
    zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
    IconBody* pIcon = pWrapper != NULL ? pWrapper->FindIconClaimedBy(this) : NULL;
    // Clearing the claim below makes the kick happen once: later calls find no icon and only
    // report whether the frame is past 76.
    if (m_fFrame > kKickFrame && pIcon != NULL)
    {
        const float u = RandomUpTo(kKickRise);
        const Vec3 vIcon = IconPosition(*pIcon);
        const Vec3 vPosition = GetPosition();
        const Vec3 d(vIcon.x - vPosition.x, u, vIcon.z - vPosition.z);
        const float fLengthSq = d.LengthSquared();
        Vec3 vDirection(0.0f, 0.0f, 0.0f);
        // A length near zero would blow up the division; the direction then stays zero. Otherwise
        // d = (30, 0, 40) has length 50, and the icon leaves at (6.6, 0, 8.8).
        if (!(fLengthSq < 0.000001f))
            vDirection = d * (1.0f / std::sqrt(fLengthSq));
        if (pIcon->body != NULL)
        {
            neV3 v;
            v.Set(vDirection.x * kKickSpeed, vDirection.y * kKickSpeed, vDirection.z * kKickSpeed);
            pIcon->body->SetVelocity(v);
        }
        pIcon->claimedBy = NULL;
    }
    return m_fFrame > kKickOverFrame;
}

bool zmvoZib::IsOutsideWalkArea() const
{
    const Vec3 p = GetPosition();
    const float fX = m_fHalfWidth - kWalkMargin;
    const float fZ = m_fHalfDepth - kWalkMargin;
    // With a half width of 960 the limit is 952, and standing exactly on it is still inside, as in
    // the two single-axis tests below.
    return p.x < -fX || p.x > fX || p.z < -fZ || p.z > fZ;
}

bool zmvoZib::IsInsideWalkAreaX(Vec3 vPoint) const
{
    const float fX = m_fHalfWidth - kWalkMargin;
    return -fX <= vPoint.x && vPoint.x <= fX;
}

bool zmvoZib::IsInsideWalkAreaZ(Vec3 vPoint) const
{
    const float fZ = m_fHalfDepth - kWalkMargin;
    return -fZ <= vPoint.z && vPoint.z <= fZ;
}

Vec3 zmvoZib::CollisionAvoidanceForce(float fElapsed)
{
    zmvoVehicleList* pList = swVehicleList.Get();
    if (pList == NULL || pList->m_vVehicles.empty())
        return Vec3(0.0f, 0.0f, 0.0f);
    // An overlap is resolved before any neighbour is considered; the two forces are never added.
    const Vec3 vOverlap = AvoidOverlapForce(0.0f, pList->m_vVehicles);
    if (vOverlap != Vec3Zero)
        return vOverlap;
    return AvoidNeighboursForce(kAvoidanceTime * fElapsed, pList->m_vVehicles);
}

void zmvoZib::AdvanceFrame(const zmvoState<zmvoZib>& state, float fStep, bool bHoldAtEnd)
{
    m_fFrame += fStep;
    // The overshoot is dropped in both cases. When holding, each further step passes the end again
    // and is set back to it.
    if (m_fFrame > state.m_fEndFrame)
        m_fFrame = bHoldAtEnd ? state.m_fEndFrame : state.m_fStartFrame;
}

void zmvoZib::ComposeWorldMatrix()
{
    ComposeCharacterWorld(GetPosition(), GetForward(), GetSide(), m_fScale, &m_matWorld);
}

void zmvoZib::Render(bool bPlain)
{
    if (m_pDevice == NULL || m_pMesh == NULL)
        return;
    m_pMesh->m_vAmbient = CharacterAmbient(m_pDevice, kAmbientFactor);
    ComposeWorldMatrix();
    m_pDevice->SetTransform(D3DTS_WORLD, &m_matWorld);

    if (bPlain)
    {
        m_pMesh->RenderSoftwareSkinned();
    }
    else
    {
        // The lantern first, then one light per lamp carrier at a fixed height over the lamp's place.
        zmvoLightManager* pLights = swLightManager.Get();
        std::vector<D3DXVECTOR4> vLights;
        vLights.reserve(1 + zmvoLightManager::kMaxLamps);
        std::vector<D3DXVECTOR3> vPoints;
        if (pLights != NULL)
        {
            // Mavo's lit draw moves this light to his lantern, so a Zib drawn before him is lit
            // from the lantern's previous place.
            const D3DVECTOR& l0 = pLights->m_light0.Position;
            vPoints.push_back(D3DXVECTOR3(l0.x, l0.y, l0.z));
            for (const std::pair<zmvoZib* const, D3DLIGHT9>& lamp : pLights->m_mapLamps)
                vPoints.push_back(D3DXVECTOR3(lamp.second.Position.x, kLampHeight, lamp.second.Position.z));
        }
        else
        {
            // One light at the origin stands in, so the effect never gets an empty array.
            vPoints.push_back(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        }
        zmvoCamera* pCamera = swCamera.Get();
        D3DXMATRIX matView;
        if (pCamera != NULL)
            matView = *pCamera->GetViewMatrix();
        else
            D3DXMatrixIdentity(&matView);
        for (const D3DXVECTOR3& v : vPoints)
        {
            D3DXVECTOR4 vEye;
            // The points go from world to view space, the space in which the mesh's Render takes
            // its lights.
            D3DXVec3Transform(&vEye, &v, &matView);
            vLights.push_back(vEye);
        }
        m_pMesh->Render(vLights.data(), static_cast<int>(vLights.size()));
    }
    // Unbinds the texture so that whatever is drawn next does not inherit it.
    m_pDevice->SetTexture(0, NULL);
}
