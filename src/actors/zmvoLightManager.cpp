// The light manager: the lantern light, the lamp carriers with their spot lamps and helmets.
#include "actors/zmvoLightManager.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCharacterPose.h"
#include "actors/zmvoZib.h"
#include "models/zmvoModelCache.h"
#include "models/zmvoSkinnedMesh.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstring>
#include <new>

// Without memory for it the holder stays empty and owns nothing, rather than static initialisation throwing.
zmvoHolder<zmvoLightManager> swLightManager(new (std::nothrow) zmvoLightManager);

namespace
{
const char kHelmetName[] = "zib-helmet.ms3d";
const int kHelmetResource = 143;
const float kHelmetDivisor = 22.0f;
// The helmet is drawn in the carrier's head space, which already grows with the screen through the carrier's own
// scale; sized for this many lines it fits the head on every screen instead of outgrowing it on taller ones.
const float kHelmetScreenHeight = 768.0f;
const float kHelmetAmbient = 10.0f;
const float kRange = 2400.0f;
const float kHalfPi = 1.57079632679f;

D3DXMATRIX HeadOf(zmvoZib* pCarrier)
{
    const D3DXMATRIX* pHead = NULL;
    if (pCarrier->m_pMesh == NULL || !pCarrier->m_pMesh->GetJointTransform(zmvoLightManager::kHeadJoint, &pHead))
    {
        // A carrier without its model carries the lamp at its feet.
        D3DXMATRIX matIdentity;
        D3DXMatrixIdentity(&matIdentity);
        return matIdentity;
    }
    return *pHead;
}

// A point of the head's space in world space.
D3DXVECTOR3 OnHead(float x, float y, const D3DXMATRIX& matHeadWorld)
{
    const D3DXVECTOR3 v(x, y, 0.0f);
    D3DXVECTOR3 vOut;
    D3DXVec3TransformCoord(&vOut, &v, &matHeadWorld);
    return vOut;
}
} // namespace

zmvoLightManager::zmvoLightManager()
    : m_pDevice(NULL), m_pHelmetMesh(NULL), m_fHelmetScale(1.0f), m_bPlainDraw(true), m_vMavoPosition(0.0f, 0.0f, 0.0f)
{
    std::memset(&m_light0, 0, sizeof(m_light0));
    m_light0.Type = D3DLIGHT_POINT;
    m_light0.Diffuse.r = m_light0.Diffuse.g = m_light0.Diffuse.b = 1.0f;
    m_light0.Ambient.r = m_light0.Ambient.g = m_light0.Ambient.b = 1.0f;
    m_light0.Range = kRange;
    m_light0.Falloff = 1.0f;
    m_light0.Attenuation1 = 0.001f;
    m_light0.Attenuation2 = 0.0002f;
    m_light0.Phi = 1.9f;
}

zmvoLightManager::~zmvoLightManager()
{
    ReleaseLamps();
    delete m_pHelmetMesh;
    m_pHelmetMesh = NULL;
}

D3DLIGHT9 zmvoLightManager::LampLight(bool bSpot, Vec3 vPosition)
{
    D3DLIGHT9 light;
    std::memset(&light, 0, sizeof(light));
    light.Range = kRange;
    light.Falloff = 1.0f;
    if (bSpot)
    {
        light.Type = D3DLIGHT_SPOT;
        light.Attenuation2 = 0.0001f;
        light.Phi = 1.0f;
    }
    else
    {
        light.Type = D3DLIGHT_POINT;
        light.Attenuation1 = 0.001f;
        light.Attenuation2 = 0.0002f;
        light.Phi = 1.9f;
    }
    light.Ambient.r = light.Ambient.g = light.Ambient.b = 1.0f;
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
    light.Position.x = vPosition.x;
    light.Position.y = vPosition.y;
    light.Position.z = vPosition.z;
    return light;
}

float zmvoLightManager::HelmetScale(float fRadius)
{
    return CharacterScale(kHelmetScreenHeight, kHelmetDivisor, fRadius);
}

void zmvoLightManager::CreateLamps(IDirect3DDevice9* pDevice, int iCount, bool bSpot)
{
    m_pDevice = pDevice;
    ReleaseLamps();
    if (m_pDevice != NULL)
        m_pDevice->LightEnable(0, TRUE);
    if (iCount < 1 || iCount > kMaxLamps)
        return;

    zmvoModelCache* pCache = swModelCache.Get();
    if (pDevice != NULL && pCache != NULL)
        pCache->AddModel(pDevice, kHelmetName, kHelmetResource);
    // A second call keeps the helmet it has: the prototype is the same.
    if (m_pHelmetMesh == NULL)
        m_pHelmetMesh = new (std::nothrow) zmvoSkinnedMesh;
    zmvoSkinnedMesh* pPrototype = pCache != NULL ? pCache->FindMesh(kHelmetName) : NULL;
    float fRadius = 0.0f;
    if (m_pHelmetMesh != NULL)
    {
        if (pPrototype != NULL)
            *m_pHelmetMesh = *pPrototype;
        D3DXVECTOR3 vCentre;
        m_pHelmetMesh->ComputeBoundingSphere(&vCentre, &fRadius);
        m_pHelmetMesh->SetFlatNormals(FALSE);
    }
    m_fHelmetScale = HelmetScale(fRadius);

    for (int i = 1; i <= iCount; ++i)
    {
        zmvoZib* pCarrier = new (std::nothrow) zmvoZib(m_pDevice);
        if (pCarrier == NULL)
            break;
        pCarrier->m_fHalfWidth = m_fScreenWidth * 0.5f;
        pCarrier->m_fHalfDepth = m_fScreenHeight * 0.5f;
        m_mapLamps[pCarrier] = LampLight(bSpot, pCarrier->GetPosition());
        if (m_pDevice != NULL)
            m_pDevice->LightEnable(static_cast<DWORD>(i), TRUE);
    }
}

void zmvoLightManager::ReleaseLamps()
{
    if (m_pDevice != NULL)
        m_pDevice->LightEnable(0, FALSE);
    DWORD i = 1;
    for (std::pair<zmvoZib* const, D3DLIGHT9>& lamp : m_mapLamps)
    {
        delete lamp.first;
        if (m_pDevice != NULL)
            m_pDevice->LightEnable(i, FALSE);
        ++i;
    }
    m_mapLamps.clear();
}

void zmvoLightManager::ForgetDevice()
{
    m_pDevice = NULL;
}

void zmvoLightManager::PlaceLamp(const D3DXMATRIX& matHead, const D3DXMATRIX& matWorld, D3DLIGHT9* pLight)
{
    D3DXMATRIX matHeadWorld;
    D3DXMatrixMultiply(&matHeadWorld, &matHead, &matWorld);
    const D3DXVECTOR3 vLamp = OnHead(40.0f, 40.0f, matHeadWorld);
    const D3DXVECTOR3 vAxis = vLamp - OnHead(40.0f, 0.0f, matHeadWorld);
    pLight->Position.x = vLamp.x;
    pLight->Position.y = vLamp.y;
    pLight->Position.z = vLamp.z;
    // Direct3D wants the spot's direction of some length, never none: a pose that folds the head's axis away
    // shines straight down.
    D3DXVECTOR3 vDirection(0.0f, -1.0f, 0.0f);
    if (D3DXVec3Length(&vAxis) > 0.0f)
        D3DXVec3Normalize(&vDirection, &vAxis);
    pLight->Direction.x = vDirection.x;
    pLight->Direction.y = vDirection.y;
    pLight->Direction.z = vDirection.z;
}

void zmvoLightManager::Update(float fTime, float fElapsed)
{
    DWORD i = 1;
    for (std::pair<zmvoZib* const, D3DLIGHT9>& lamp : m_mapLamps)
    {
        zmvoZib* pCarrier = lamp.first;
        pCarrier->Update(fTime, fElapsed, NULL, NULL, false, false, m_bPlainDraw);
        // This frame's pose under the world of the last draw.
        PlaceLamp(HeadOf(pCarrier), pCarrier->m_matWorld, &lamp.second);
        if (m_pDevice != NULL)
            m_pDevice->SetLight(i, &lamp.second);
        ++i;
    }
    // Where Mavo's last draw put his lantern.
    if (m_pDevice != NULL)
        m_pDevice->SetLight(0, &m_light0);
}

void zmvoLightManager::Render()
{
    for (std::pair<zmvoZib* const, D3DLIGHT9>& lamp : m_mapLamps)
    {
        lamp.first->Render(m_bPlainDraw);
        RenderHelmet(lamp.first);
    }
}

void zmvoLightManager::RenderHelmet(zmvoZib* pCarrier)
{
    if (m_pDevice == NULL || m_pHelmetMesh == NULL || pCarrier == NULL)
        return;
    m_pHelmetMesh->m_vAmbient = CharacterAmbient(m_pDevice, kHelmetAmbient);

    D3DXMATRIX matHeadWorld;
    const D3DXMATRIX matHead = HeadOf(pCarrier);
    D3DXMatrixMultiply(&matHeadWorld, &matHead, &pCarrier->m_matWorld);

    D3DXMATRIX matScale, matTurnZ, matTurnX, matRim, matWorld;
    D3DXMatrixScaling(&matScale, m_fHelmetScale, m_fHelmetScale, m_fHelmetScale);
    D3DXMatrixRotationZ(&matTurnZ, -kHalfPi);
    D3DXMatrixRotationX(&matTurnX, kHalfPi);
    D3DXMatrixTranslation(&matRim, 34.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&matWorld, &matScale, &matTurnZ);
    D3DXMatrixMultiply(&matWorld, &matWorld, &matTurnX);
    D3DXMatrixMultiply(&matWorld, &matWorld, &matRim);
    D3DXMatrixMultiply(&matWorld, &matWorld, &matHeadWorld);
    m_pDevice->SetTransform(D3DTS_WORLD, &matWorld);

    const D3DXVECTOR3 vLight = OnHead(45.0f, 45.0f, matHeadWorld);
    D3DXMATRIX matView;
    zmvoCamera* pCamera = swCamera.Get();
    if (pCamera != NULL)
        matView = *pCamera->GetViewMatrix();
    else
        D3DXMatrixIdentity(&matView);
    D3DXVECTOR4 vEye;
    D3DXVec3Transform(&vEye, &vLight, &matView);
    m_pHelmetMesh->Render(&vEye, 1);
}
