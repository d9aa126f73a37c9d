// Mavo: construction and tuning, the tests and actions his states call, his update and his draw with its lights.
#include "actors/zmvoMavo.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCharacterPose.h"
#include "actors/zmvoLightManager.h"
#include "actors/zmvoMavoWanderState.h"
#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "models/zmvoModelCache.h"
#include "models/zmvoSkinnedMesh.h"
#include "shell/zmvoScreenMetrics.h"

#include <new>
#include <vector>

namespace
{
const char kBodyModel[] = "Mavo_06.ms3d";
const int kBodyResource = 128;
const char kLanternModel[] = "lantern.ms3d";
const int kLanternResource = 159;
const float kScaleDivisor = 9.0f;
const float kStartRadius = 200.0f;

const float kWalkMargin = 8.0f;
const float kNearTargetSq = 100.0f;
const float kPutBackFrame = 36.0f;
const float kRecycleOverFrame = 49.0f;

const float kAmbientFactor = 3.4f;
const float kLampHeight = 40.0f; // where a lamp lights him from, whatever the lamp's own height
const D3DXVECTOR3 kHeadLight(11.0f, 21.0f, 0.0f);
const D3DXVECTOR3 kLanternLight(3.0f, 3.0f, 0.0f);
const float kLanternDrop = 36.0f; // the lantern hangs this far below the hand
const D3DXVECTOR3 kLanternSize(70.0f, 60.0f, 70.0f);
const float kHalfPi = 1.57079632679f;

// The world position of offset in a joint's space under the body's world matrix.
D3DXVECTOR3 OnJoint(const D3DXVECTOR3& offset, const D3DXMATRIX& matJoint, const D3DXMATRIX& matWorld)
{
    D3DXMATRIX matOffset;
    D3DXMatrixTranslation(&matOffset, offset.x, offset.y, offset.z);
    const D3DXMATRIX m = matOffset * matJoint * matWorld;
    const D3DXVECTOR3 vOrigin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &vOrigin, &m);
    return v;
}

// A mesh copy of the cached prototype of that name; an empty mesh when the cache has none.
zmvoSkinnedMesh* CopyOfPrototype(zmvoModelCache* pCache, const char* szName)
{
    zmvoSkinnedMesh* pMesh = new (std::nothrow) zmvoSkinnedMesh;
    zmvoSkinnedMesh* pPrototype = pCache != NULL ? pCache->FindMesh(szName) : NULL;
    if (pMesh != NULL && pPrototype != NULL)
        *pMesh = *pPrototype;
    if (pMesh != NULL)
        pMesh->SetFlatNormals(FALSE);
    return pMesh;
}
} // namespace

zmvoMavo::zmvoMavo(IDirect3DDevice9* pDevice)
    : m_pDevice(pDevice), m_fScale(1.0f), m_fHalfWidth(0.0f), m_fHalfDepth(0.0f), m_pStateMachine(NULL),
      m_pBodyMesh(NULL), m_pLanternMesh(NULL), m_uTargetIconID(kNoIcon), m_vTarget(0.0f, 0.0f, 0.0f), m_fFrame(0.0f)
{
    zmvoMavoWanderState* pWander = zmvoMavoWanderState::Instance();
    m_fFrame = pWander != NULL ? pWander->m_fStartFrame : 0.0f;

    zmvoModelCache* pCache = swModelCache.Get();
    if (pDevice != NULL && pCache != NULL)
    {
        pCache->AddModel(pDevice, kLanternModel, kLanternResource);
        pCache->AddModel(pDevice, kBodyModel, kBodyResource);
    }
    m_pLanternMesh = CopyOfPrototype(pCache, kLanternModel);
    m_pBodyMesh = CopyOfPrototype(pCache, kBodyModel);

    float fRadius = 0.0f;
    if (m_pBodyMesh != NULL)
    {
        D3DXVECTOR3 vCentre;
        m_pBodyMesh->ComputeBoundingSphere(&vCentre, &fRadius);
    }
    m_fScale = ScaleForRadius(fRadius);

    Reset();
    SetPosition(RandomPointInUnitDiskXZ() * kStartRadius);

    m_pStateMachine = new (std::nothrow) zmvoStateMachine<zmvoMavo>(this);
    if (m_pStateMachine != NULL)
        m_pStateMachine->SetCurrentState(pWander);

    m_fHalfWidth = m_fScreenWidth * 0.5f;
    m_fHalfDepth = m_fScreenHeight * 0.5f;

    // The joints are read against this before the first draw has composed it.
    ComposeWorldMatrix();
}

zmvoMavo::~zmvoMavo()
{
    delete m_pStateMachine;
    delete m_pBodyMesh;
    delete m_pLanternMesh;
}

void zmvoMavo::Reset()
{
    zmvoVehicle::Reset();
    SetMass(1.0f);
    SetSpeed(0.0f);
    SetMaxForce(1.0f);
    SetMaxSpeed(5.0f);
    SetRadius(38.0f);
    m_uTargetIconID = kNoIcon;
    m_vTarget = Vec3(0.0f, 0.0f, 0.0f);
}

float zmvoMavo::ScaleForRadius(float fRadius)
{
    return CharacterScale(m_fScreenHeight, kScaleDivisor, fRadius);
}

void zmvoMavo::ChangeState(zmvoState<zmvoMavo>* pNewState)
{
    if (m_pStateMachine != NULL)
        m_pStateMachine->ChangeState(pNewState);
}

void zmvoMavo::Update(float, float fElapsed, void*, zmvoPath*, bool, bool, bool bUpdateCpuSkin)
{
    if (m_pStateMachine != NULL)
        m_pStateMachine->Update(fElapsed);
    if (m_pBodyMesh != NULL)
        m_pBodyMesh->SetAnimationFrame(m_fFrame, bUpdateCpuSkin);
}

Vec3 zmvoMavo::ReachableTarget() const
{
    const float fX = m_fHalfWidth - kWalkMargin;
    const float fZ = m_fHalfDepth - kWalkMargin;
    // A walk area narrower than its margins is the single point at its centre.
    const float fLimitX = fX > 0.0f ? fX : 0.0f;
    const float fLimitZ = fZ > 0.0f ? fZ : 0.0f;
    return Vec3(ClampFloat(m_vTarget.x, -fLimitX, fLimitX), m_vTarget.y, ClampFloat(m_vTarget.z, -fLimitZ, fLimitZ));
}

Vec3 zmvoMavo::HandBackPlace() const
{
    // The ground lies exactly under the screen, whose halves the walk area's half extents are.
    const bool bOnGround = -m_fHalfWidth <= m_vTarget.x && m_vTarget.x <= m_fHalfWidth &&
                           -m_fHalfDepth <= m_vTarget.z && m_vTarget.z <= m_fHalfDepth;
    return bOnGround ? m_vTarget : ReachableTarget();
}

bool zmvoMavo::IsNearTarget() const
{
    return (GetPosition() - ReachableTarget()).LengthSquared() < kNearTargetSq;
}

bool zmvoMavo::PickFallenIcon()
{
    zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
    if (pWrapper == NULL || pWrapper->GetFallenIcons().empty())
        return false;
    const IconBody& last = pWrapper->GetFallenIcons().back();
    m_uTargetIconID = last.iconID;
    const DesktopItem* pItem = swDesktop->getDesktopItemInitalPositionByID(last.iconID);
    m_vTarget = Vec3(pItem->x, 0.0f, pItem->z);
    return true;
}

bool zmvoMavo::RecycleIcon()
{
    if (m_fFrame > kPutBackFrame && m_uTargetIconID != kNoIcon)
    {
        zmvoPhysicsIconWrapper* pWrapper = swPhysicsIconWrapper.Get();
        Vec3 vPlace = HandBackPlace();
        if (pWrapper != NULL)
            pWrapper->LastIconWasRecycled(m_uTargetIconID, &vPlace);
        m_uTargetIconID = kNoIcon;
        m_vTarget = Vec3(0.0f, 0.0f, 0.0f);
    }
    return m_fFrame > kRecycleOverFrame;
}

bool zmvoMavo::IsOutsideWalkArea() const
{
    const Vec3 p = GetPosition();
    const float fX = m_fHalfWidth - kWalkMargin;
    const float fZ = m_fHalfDepth - kWalkMargin;
    return p.x < -fX || p.x > fX || p.z < -fZ || p.z > fZ;
}

void zmvoMavo::AdvanceFrame(const zmvoState<zmvoMavo>& state, float fStep)
{
    m_fFrame += fStep;
    if (m_fFrame > state.m_fEndFrame)
        m_fFrame = state.m_fStartFrame;
}

void zmvoMavo::ComposeWorldMatrix()
{
    ComposeCharacterWorld(GetPosition(), GetForward(), GetSide(), m_fScale, &m_matWorld);
}

void zmvoMavo::Render(bool bPlain)
{
    if (m_pDevice == NULL || m_pBodyMesh == NULL)
        return;
    m_pBodyMesh->m_vAmbient = CharacterAmbient(m_pDevice, kAmbientFactor);
    ComposeWorldMatrix();
    m_pDevice->SetTransform(D3DTS_WORLD, &m_matWorld);

    if (bPlain)
    {
        m_pBodyMesh->RenderSoftwareSkinned();
        m_pDevice->SetTexture(0, NULL);
        return;
    }

    zmvoCamera* pCamera = swCamera.Get();
    D3DXMATRIX matView;
    if (pCamera != NULL)
        matView = *pCamera->GetViewMatrix();
    else
        D3DXMatrixIdentity(&matView);

    // Every lamp first, at a fixed height over its place, in the lamp map's order; then his own two lights.
    zmvoLightManager* pLights = swLightManager.Get();
    std::vector<D3DXVECTOR4> vLights;
    vLights.reserve(zmvoLightManager::kMaxLamps + 2);
    if (pLights != NULL)
        for (const std::pair<zmvoZib* const, D3DLIGHT9>& lamp : pLights->m_mapLamps)
        {
            const D3DXVECTOR3 v(lamp.second.Position.x, kLampHeight, lamp.second.Position.z);
            D3DXVECTOR4 vEye;
            D3DXVec3Transform(&vEye, &v, &matView);
            vLights.push_back(vEye);
        }

    // A body model without the head or the hand joint has nowhere to carry the light of the one it lacks, and no
    // hand for the lantern.
    const D3DXMATRIX* pHead = NULL;
    const D3DXMATRIX* pHand = NULL;
    if (m_pBodyMesh->GetJointTransform(kHeadJoint, &pHead))
    {
        const D3DXVECTOR3 vHead = OnJoint(kHeadLight, *pHead, m_matWorld);
        D3DXVECTOR4 vEye;
        D3DXVec3Transform(&vEye, &vHead, &matView);
        vLights.push_back(vEye);
    }
    D3DXVECTOR3 vLantern(0.0f, 0.0f, 0.0f);
    const bool bHand = m_pBodyMesh->GetJointTransform(kLanternJoint, &pHand);
    if (bHand)
    {
        vLantern = OnJoint(kLanternLight, *pHand, m_matWorld);
        D3DXVECTOR4 vEye;
        D3DXVec3Transform(&vEye, &vLantern, &matView);
        vLights.push_back(vEye);
    }
    // The effect is never handed an empty array, even with nothing to light him.
    const D3DXVECTOR4 vNone(0.0f, 0.0f, 0.0f, 1.0f);
    m_pBodyMesh->Render(vLights.empty() ? &vNone : vLights.data(), static_cast<int>(vLights.size()));

    if (bHand)
    {
        if (pLights != NULL)
        {
            pLights->m_light0.Position.x = vLantern.x;
            pLights->m_light0.Position.y = vLantern.y;
            pLights->m_light0.Position.z = vLantern.z;
        }
        RenderLantern(&vLights.back());
    }
    m_pDevice->SetTexture(0, NULL);
}

void zmvoMavo::RenderLantern(const D3DXVECTOR4* pLight)
{
    const D3DXMATRIX* pHand = NULL;
    if (m_pDevice == NULL || m_pLanternMesh == NULL || m_pBodyMesh == NULL ||
        !m_pBodyMesh->GetJointTransform(kLanternJoint, &pHand))
        return;
    // The lantern takes the hand's place, not its turn, and keeps its own size whatever his scale.
    const D3DXMATRIX matHand = *pHand * m_matWorld;
    D3DXMATRIX matTurn, matSize, matPlace;
    D3DXMatrixRotationX(&matTurn, -kHalfPi);
    D3DXMatrixScaling(&matSize, kLanternSize.x, kLanternSize.y, kLanternSize.z);
    D3DXMatrixTranslation(&matPlace, matHand._41, matHand._42 - kLanternDrop, matHand._43);
    const D3DXMATRIX matWorld = matTurn * matSize * matPlace;
    m_pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    m_pLanternMesh->Render(pLight, 0);
}
