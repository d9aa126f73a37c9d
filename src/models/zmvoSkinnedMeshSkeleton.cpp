// The skeleton of a skinned mesh: bind poses, baked keys, the pose of an animation frame and processor skinning.
#include "models/zmvoMS3DModel.h"
#include "models/zmvoSkinnedMesh.h"
#include "shell/zmvoLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace
{

// A frame that moved less than this since the last one is not worth a new pose.
const float kFrameThreshold = 0.04f;

// The baked keys are shared by a prototype and every copy of it and must outlive all of them: they are kept here
// until the process ends. NULL when the allocation fails; the joint then has no keys.
template <class Key> Key* NewKeyArray(UINT uCount)
{
    static std::vector<std::unique_ptr<Key[]>> s_store;
    std::unique_ptr<Key[]> keys(new (std::nothrow) Key[uCount]);
    if (!keys)
        return NULL;
    s_store.push_back(std::move(keys));
    return s_store.back().get();
}

D3DXVECTOR3 Vec3Of(const float* f)
{
    return D3DXVECTOR3(f[0], f[1], f[2]);
}

} // namespace

void BuildJointMatrix(D3DXMATRIX* pOut, D3DXVECTOR3 vAngles, D3DXVECTOR3 vTranslation)
{
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, vAngles.x);
    D3DXMatrixRotationY(&ry, vAngles.y);
    D3DXMatrixRotationZ(&rz, vAngles.z);
    *pOut = rx * ry * rz;
    pOut->_41 = vTranslation.x;
    pOut->_42 = vTranslation.y;
    pOut->_43 = vTranslation.z;
}

void zmvoSkinnedMesh::BuildSkeleton()
{
    const int iCount = m_pModel != NULL ? m_pModel->GetNumJoints() : 0;
    m_vJoints.resize(iCount);
    if (iCount > zmvoSkinnedMesh::kPaletteJoints)
        zmvoLog::Trace("zmvoSkinnedMesh::BuildSkeleton() - %d joints, more than the %d of the effect's palette: "
                       "skinned on the processor.",
                       iCount, zmvoSkinnedMesh::kPaletteJoints);

    for (int i = 0; i < iCount; ++i)
    {
        const Ms3dJoint* pSource = NULL;
        m_pModel->GetJoint(i, &pSource);
        MeshJoint& joint = m_vJoints[i];
        BuildJointMatrix(&joint.bindLocal, Vec3Of(pSource->rotation), Vec3Of(pSource->position));
        // Poses are computed in list order, so only a parent listed earlier can be used; any other joint
        // (listed later, or the joint itself) is taken as a root.
        const int iParent = m_pModel->FindJointByName(pSource->parentName);
        joint.parent = iParent >= 0 && iParent < i ? iParent : -1;
        if (joint.parent < 0)
            joint.bindAbsolute = joint.bindLocal;
        else
            D3DXMatrixMultiply(&joint.bindAbsolute, &joint.bindLocal, &m_vJoints[joint.parent].bindAbsolute);
        joint.currentLocal = joint.bindLocal;
        joint.currentAbsolute = joint.bindAbsolute;
        D3DXMatrixIdentity(&joint.skinMatrix);
    }

    for (MeshJoint& joint : m_vJoints)
    {
        D3DXMatrixIdentity(&joint.inverseBind);
        D3DXMatrixInverse(&joint.inverseBind, NULL, &joint.bindAbsolute);
    }

    const float fFPS = iCount > 0 ? m_pModel->GetAnimationFPS() : 0.0f;
    for (int i = 0; i < iCount; ++i)
    {
        const Ms3dJoint* pSource = NULL;
        m_pModel->GetJoint(i, &pSource);
        MeshJoint& joint = m_vJoints[i];
        // The k-th rotation key goes with the k-th position key; lists of different lengths bake the shorter.
        UINT n = static_cast<UINT>(std::min(pSource->keyFramesRot.size(), pSource->keyFramesTrans.size()));
        joint.rotationKeys = n > 0 ? NewKeyArray<JointRotationKey>(n) : NULL;
        joint.positionKeys = n > 0 ? NewKeyArray<JointPositionKey>(n) : NULL;
        if (joint.rotationKeys == NULL || joint.positionKeys == NULL)
            n = 0;
        joint.rotationKeyCount = n;
        joint.positionKeyCount = n;
        for (UINT k = 0; k < n; ++k)
        {
            const Ms3dKeyframe& rk = pSource->keyFramesRot[k];
            const Ms3dKeyframe& pk = pSource->keyFramesTrans[k];
            D3DXMATRIX key, baked;
            BuildJointMatrix(&key, Vec3Of(rk.key), Vec3Of(pk.key));
            D3DXMatrixMultiply(&baked, &key, &joint.bindLocal);
            const float fFrame = rk.time * fFPS;
            joint.rotationKeys[k].frame = fFrame;
            D3DXQuaternionRotationMatrix(&joint.rotationKeys[k].rotation, &baked);
            joint.positionKeys[k].frame = fFrame;
            joint.positionKeys[k].position = D3DXVECTOR3(baked._41, baked._42, baked._43);
        }
    }
}

void zmvoSkinnedMesh::SetAnimationFrame(float fFrame, bool bUpdateCpuVertices)
{
    if (fFrame >= 0.0f && std::fabs(fFrame - m_fCurrentFrame) < kFrameThreshold)
        return;
    m_fCurrentFrame = fFrame;

    if (fFrame < 0.0f)
    {
        for (MeshJoint& joint : m_vJoints)
        {
            joint.currentLocal = joint.bindLocal;
            joint.currentAbsolute = joint.bindAbsolute;
            D3DXMatrixMultiply(&joint.skinMatrix, &joint.inverseBind, &joint.currentAbsolute);
        }
    }
    else
    {
        for (MeshJoint& joint : m_vJoints)
        {
            joint.currentLocal = joint.bindLocal;
            if (joint.positionKeyCount < 1 || joint.rotationKeyCount < 2)
                continue;
            // Outside its keys a joint keeps its bind pose, not the nearest key.
            for (UINT k = 1; k < joint.rotationKeyCount; ++k)
            {
                const float f0 = joint.positionKeys[k - 1].frame, f1 = joint.positionKeys[k].frame;
                if (!(f0 <= fFrame && fFrame <= f1))
                    continue;
                // Two keys on one frame: the first of them.
                const float t = f1 > f0 ? (fFrame - f0) / (f1 - f0) : 0.0f;
                D3DXQUATERNION q;
                D3DXQuaternionSlerp(&q, &joint.rotationKeys[k - 1].rotation, &joint.rotationKeys[k].rotation, t);
                D3DXVECTOR3 p;
                D3DXVec3Lerp(&p, &joint.positionKeys[k - 1].position, &joint.positionKeys[k].position, t);
                D3DXMatrixRotationQuaternion(&joint.currentLocal, &q);
                joint.currentLocal._41 = p.x;
                joint.currentLocal._42 = p.y;
                joint.currentLocal._43 = p.z;
                break;
            }
        }
        for (MeshJoint& joint : m_vJoints)
        {
            if (joint.parent < 0)
                joint.currentAbsolute = joint.currentLocal;
            else
                D3DXMatrixMultiply(&joint.currentAbsolute, &joint.currentLocal,
                                   &m_vJoints[joint.parent].currentAbsolute);
            D3DXMatrixMultiply(&joint.skinMatrix, &joint.inverseBind, &joint.currentAbsolute);
        }
    }

    if (bUpdateCpuVertices)
        UpdateSoftwareSkinning();
}

bool zmvoSkinnedMesh::GetJointTransform(int iIndex, const D3DXMATRIX** ppOut) const
{
    if (ppOut == NULL || static_cast<unsigned int>(iIndex) >= m_vJoints.size())
        return false;
    *ppOut = &m_vJoints[iIndex].currentAbsolute;
    return true;
}

HRESULT zmvoSkinnedMesh::UpdateSoftwareSkinning()
{
    if (m_pVertexBuffer == NULL || m_pModel == NULL)
        return E_FAIL;

    const size_t uCount = std::min(m_vAnimatedVertices.size(), m_vVertices.size());
    const int iJoints = static_cast<int>(m_vJoints.size());
    for (size_t i = 0; i < uCount; ++i)
    {
        const MeshVertex& source = m_vVertices[i];
        MeshVertex& out = m_vAnimatedVertices[i];
        const bool bFlat = m_bFlatNormals && i / 3 < m_vFaceNormals.size();
        const D3DXVECTOR3 normal = bFlat ? m_vFaceNormals[i / 3] : D3DXVECTOR3(&source.nx);
        const int j = i < m_vVertexJoints.size() ? m_vVertexJoints[i] : -1;
        out = source;
        if (m_fCurrentFrame >= 0.0f && j >= 0 && j < iJoints)
        {
            // Out of the bind pose (inverseBind), into the current one (currentAbsolute): one product, which
            // SetAnimationFrame keeps as skinMatrix, does both at half the cost of two transforms a vertex.
            const D3DXMATRIX& skin = m_vJoints[j].skinMatrix;
            D3DXVECTOR3 p(&source.x), n = normal;
            D3DXVec3TransformCoord(&p, &p, &skin);
            D3DXVec3TransformNormal(&n, &n, &skin);
            out.x = p.x;
            out.y = p.y;
            out.z = p.z;
            out.nx = n.x;
            out.ny = n.y;
            out.nz = n.z;
        }
        else
        {
            out.nx = normal.x;
            out.ny = normal.y;
            out.nz = normal.z;
        }
    }

    void* pData = NULL;
    if (SUCCEEDED(m_pVertexBuffer->Lock(0, 0, &pData, D3DLOCK_DISCARD)))
    {
        memcpy(pData, m_vAnimatedVertices.data(), uCount * sizeof(MeshVertex));
        m_pVertexBuffer->Unlock();
    }
    return S_OK;
}
