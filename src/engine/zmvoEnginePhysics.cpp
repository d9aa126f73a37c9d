// zmvoEngine, the physics half: the desktop's icons and titles as rigid bodies dropping onto a fixed ground under
// the screen rectangle, and their debug view. Physics units are world units (screen pixels) times 0.1.
#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "engine/zmvoEngine.h"
#include "shell/zmvoScreenMetrics.h"

#include <algorithm>
#include <cstring>

namespace
{
const float kToPhysics = 0.1f;
const float kBodyMass = 0.5f;
const float kBodyThickness = 1.0f; // physics units
const float kDropHeight = 10.0f;   // physics units above the ground's top face
const float kSleeping = 0.5f;

// A movable box of the given full extents, level at pos.
neRigidBody* MakeBox(neSimulator* pSimulator, const neV3& size, const neV3& pos)
{
    neRigidBody* pBody = pSimulator->CreateRigidBody();
    if (pBody == NULL)
        return NULL;
    neGeometry* pGeometry = pBody->AddGeometry();
    if (pGeometry != NULL)
        pGeometry->SetBoxSize(size);
    pBody->UpdateBoundingInfo();
    pBody->SetInertiaTensor(neBoxInertiaTensor(size, kBodyMass));
    pBody->SetMass(kBodyMass);
    pBody->SetPos(pos);
    pBody->SetSleepingParameter(kSleeping);
    return pBody;
}
} // namespace

neSimulatorSizeInfo zmvoEngine::DesktopSizeInfo(size_t n)
{
    // Counts beyond the kit's 32-bit fields are cut to the largest one rather than wrapping.
    const long long kMax = 0x7FFFFFFF;
    const long long bodies = std::min<long long>(2 * static_cast<long long>(n), kMax - 5);
    neSimulatorSizeInfo info;
    info.rigidBodiesCount = static_cast<s32>(bodies);
    info.animatedBodiesCount = 5;
    info.rigidParticleCount = 0;
    info.controllersCount = 1;
    info.overlappedPairsCount = static_cast<s32>(std::min(kMax, (bodies + 5) * (bodies + 4) / 2));
    info.geometriesCount = static_cast<s32>(bodies + 5);
    info.constraintsCount = 100;
    info.constraintSetsCount = 100;
    info.constraintBufferSize = 2000;
    info.sensorsCount = 100;
    info.terrainNodesStartCount = 0;
    info.terrainNodesGrowByCount = -1;
    return info;
}

void zmvoEngine::TokamakInit()
{
    TokamakInit(*swPhysicsIconWrapper.Get(), swDesktop->GetItems());
}

void zmvoEngine::TokamakInit(zmvoPhysicsIconWrapper& wrapper, std::vector<DesktopItem>& vItems)
{
    const neSimulatorSizeInfo info = DesktopSizeInfo(vItems.size());
    neV3 gravity;
    gravity.Set(0.0f, -9.8f, 0.0f);
    m_pSimulator = neSimulator::CreateSimulator(info, &m_Allocator, &gravity);
    wrapper.Init(m_pDevice, m_pSimulator);
    if (m_pSimulator == NULL)
        return;

    const float s = static_cast<float>(m_iIconResolution) * kToPhysics;
    for (size_t i = 0; i < vItems.size(); i++)
    {
        DesktopItem& item = vItems[i];
        neV3 size, pos;
        size.Set(s, kBodyThickness, s);
        pos.Set(item.x * kToPhysics, kDropHeight, item.z * kToPhysics);
        neRigidBody* pIcon = MakeBox(m_pSimulator, size, pos);
        item.ID = static_cast<unsigned short>(i);
        wrapper.AddIcon(item.ID, pIcon, m_iIconResolution, m_iIconResolution);

        // The title starts half its item's bounds height nearer the bottom of the screen than its icon.
        const float r = static_cast<float>(item.rect.bottom - item.rect.top);
        size.Set(static_cast<float>(item.titleWidth) * kToPhysics, kBodyThickness,
                 static_cast<float>(item.titleHeight) * kToPhysics);
        pos.Set(item.x * kToPhysics, kDropHeight, (item.z - r / 2) * kToPhysics);
        neRigidBody* pTitle = MakeBox(m_pSimulator, size, pos);
        wrapper.AddTitle(pTitle, item.titleWidth, item.titleHeight);
    }
    CreateGroundAndWalls();
}

void zmvoEngine::CreateGroundAndWalls()
{
    if (m_pSimulator == NULL)
        return;
    const float w = m_fScreenWidth * kToPhysics;
    const float h = m_fScreenHeight * kToPhysics;
    // The ground lies exactly under the screen rectangle, its top face at 0; the other four close no edge, so
    // whatever is pushed over one falls off the world.
    const float boxes[5][6] = {
        {0.0f, -5.0f, 0.0f, w, 10.0f, h}, {-15.0f, -h, 0.0f, w, h, 10.0f}, {15.0f, h, 0.0f, w, h, 10.0f},
        {-w, 0.0f, -15.0f, 0.0f, h, h},   {w, 0.0f, 15.0f, 0.0f, h, h},
    };
    for (int i = 0; i < 5; i++)
    {
        neAnimatedBody* pBody = m_pSimulator->CreateAnimatedBody();
        m_pGroundAndWalls[i] = pBody;
        if (pBody == NULL)
            continue;
        neV3 v;
        neGeometry* pGeometry = pBody->AddGeometry();
        if (pGeometry != NULL)
            pGeometry->SetBoxSize(v.Set(boxes[i][3], boxes[i][4], boxes[i][5]));
        pBody->UpdateBoundingInfo();
        pBody->SetPos(v.Set(boxes[i][0], boxes[i][1], boxes[i][2]));
    }
}

void zmvoEngine::RenderPhysicsDebug()
{
    // The source alpha as both factors: the boxes show at 0.6 of their colour over 0.6 of what lies behind.
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    D3DMATERIAL9 material;
    std::memset(&material, 0, sizeof(material));
    material.Diffuse.r = material.Diffuse.g = material.Diffuse.b = 1.0f;
    material.Diffuse.a = 0.6f;
    material.Ambient.r = material.Ambient.g = material.Ambient.b = 1.0f;
    material.Ambient.a = 0.6f;
    m_pDevice->SetMaterial(&material);
    // The box mesh carries no texture coordinates: whatever atlas the desktop left on stage 0 would tint the
    // boxes with one texel, or hide them where it is transparent. The frame clears the stage after the scene.
    m_pDevice->SetTexture(0, NULL);
    m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    swPhysicsIconWrapper->RenderBodies();
    m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
