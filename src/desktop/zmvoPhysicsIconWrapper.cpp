/*
 * Keeps a record for each icon and title body and moves icons between play and the fallen list
 * without making new bodies. AddIcon and AddTitle append, cleanupFallenIcons takes out an icon
 * that dropped too far, and LastIconWasRecycled brings it back with the same body. Bodies are
 * freed only in the destructor, ahead of the simulator they came from. Records are copied from
 * vector to vector, so a pointer to one holds only until its list changes.
 */
#include "desktop/zmvoPhysicsIconWrapper.h"

#include "desktop/zmvoDesktop.h"
#include "shell/zmvoLog.h"

#include <cstring>

zmvoHolder<zmvoPhysicsIconWrapper> swPhysicsIconWrapper(new zmvoPhysicsIconWrapper);

namespace
{
// Below this height (physics units) an icon has left the world for good.
const float kFallenHeight = -200.0f;
// A recycled icon comes back this high (physics units) above its place and drops onto the ground.
const float kRecycleHeight = 4.0f;
} // namespace

zmvoPhysicsIconWrapper::zmvoPhysicsIconWrapper() : m_pDevice(NULL), m_pBoxMesh(NULL), m_pSimulator(NULL)
{
    ResetRecord(0, 0);
}

zmvoPhysicsIconWrapper::~zmvoPhysicsIconWrapper()
{
    if (m_pBoxMesh != NULL)
    {
        m_pBoxMesh->Release();
        m_pBoxMesh = NULL;
    }
    if (m_pSimulator != NULL)
    {
        for (std::vector<IconBody>* pList : {&m_vFallenIcons, &m_vIcons, &m_vTitles})
            for (IconBody& record : *pList)
                m_pSimulator->FreeRigidBody(record.body);
        neSimulator::DestroySimulator(m_pSimulator);
        m_pSimulator = NULL;
    }
}

// The simulator is kept even when the box fails, so a failed result costs the debug view but not
// the freeing of the bodies.
HRESULT zmvoPhysicsIconWrapper::Init(IDirect3DDevice9* pDevice, neSimulator* pSimulator)
{
    m_pDevice = pDevice;
    HRESULT hr = D3DXCreateBox(pDevice, 1.0f, 1.0f, 1.0f, &m_pBoxMesh, NULL);
    if (FAILED(hr))
        m_pBoxMesh = NULL;
    m_pSimulator = pSimulator;
    return hr;
}

// Clearing the whole record matters because it is reused: AddTitle sets no iconID, so without this
// a title would carry that of the icon added before it.
void zmvoPhysicsIconWrapper::ResetRecord(int iWidth, int iHeight)
{
    std::memset(&m_ibRecord, 0, sizeof(m_ibRecord));
    m_ibRecord.width = static_cast<unsigned short>(iWidth);
    m_ibRecord.height = static_cast<unsigned short>(iHeight);
}

void zmvoPhysicsIconWrapper::AddIcon(unsigned short iconID, neRigidBody* pBody, int iWidth, int iHeight)
{
    ResetRecord(iWidth, iHeight);
    m_ibRecord.body = pBody;
    m_ibRecord.iconID = iconID;
    m_vIcons.push_back(m_ibRecord);
}

// RenderTitles pairs title k with item k by position alone, so titles must be added in the order
// of the desktop's items.
void zmvoPhysicsIconWrapper::AddTitle(neRigidBody* pBody, int iWidth, int iHeight)
{
    ResetRecord(iWidth, iHeight);
    m_ibRecord.body = pBody;
    m_vTitles.push_back(m_ibRecord);
}

// Passing NULL finds the first icon nobody has claimed, as new records start with an empty claim.
IconBody* zmvoPhysicsIconWrapper::FindIconClaimedBy(void* pOwner)
{
    for (IconBody& record : m_vIcons)
        if (record.claimedBy == pOwner)
            return &record;
    return NULL;
}

void zmvoPhysicsIconWrapper::cleanupFallenIcons()
{
    for (std::vector<IconBody>::iterator it = m_vIcons.begin(); it != m_vIcons.end(); ++it)
    {
        if (it->body != NULL && it->body->GetPos()[1] < kFallenHeight)
        {
            m_vFallenIcons.push_back(*it);
            zmvoLog::Trace("zmvoPhysicsIconWrapper::cleanupFallenIcons - iconID=%d fell and was disposed.",
                           static_cast<int>(it->iconID));
            // The erase invalidates the iterator, hence the return straight after it. Three icons
            // falling together take three calls, one per frame from DoFrame.
            m_vIcons.erase(it);
            return;
        }
    }
}

void zmvoPhysicsIconWrapper::LastIconWasRecycled(unsigned short iconID, Vec3* pPosition)
{
    for (std::vector<IconBody>::iterator it = m_vFallenIcons.begin(); it != m_vFallenIcons.end(); ++it)
    {
        if (it->iconID != iconID)
            continue;
        neV3 v;
        v.Set(0.0f, 0.0f, 0.0f);
        it->body->SetVelocity(v);
        // World units are ten times physics units: x = 250 becomes 25, and the height of 4 is 40
        // in the world.
        v.Set(pPosition->x * 0.1f, kRecycleHeight, pPosition->z * 0.1f);
        it->body->SetPos(v);
        // Copied before the erase below, which would leave the iterator pointing at another record
        // or at the end.
        m_vIcons.push_back(*it);
        zmvoLog::Trace("zmvoPhysicsIconWrapper::LastIconWasRecycled - iconID=%d was recycled.",
                       static_cast<int>(iconID));
        m_vFallenIcons.erase(it);
        return;
    }
}

void zmvoPhysicsIconWrapper::RenderBodies()
{
    RenderBodyList(m_vIcons);
    RenderBodyList(m_vTitles);
}

void zmvoPhysicsIconWrapper::RenderBodyList(std::vector<IconBody>& vList)
{
    // Without its box mesh the debug view has nothing to draw with.
    if (m_pBoxMesh == NULL || m_pDevice == NULL)
        return;
    for (IconBody& record : vList)
    {
        if (record.body == NULL)
            continue;
        D3DXMATRIX scaling;
        // The unit box grows to width by 10 by height first and takes the body's pose afterwards;
        // the other order would stretch it along the world's axes and skew a turned body.
        D3DXMatrixScaling(&scaling, static_cast<float>(static_cast<short>(record.width)), 10.0f,
                          static_cast<float>(static_cast<short>(record.height)));
        D3DXMATRIX pose;
        zmvoDesktop::GetBodyWorldMatrix(&pose, record.body);
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &scaling, &pose);
        m_pDevice->SetTransform(D3DTS_WORLD, &world);
        m_pBoxMesh->DrawSubset(0);
    }
}
