// Drawing a skinned mesh group by group: the skinning effect for meshes with joints, the fixed-function pipeline
// for the jointless lantern, and the plain draw of the processor-skinned vertices.
#include "models/zmvoSkinnedMesh.h"
#include "models/zmvoSkinningEffect.h"

#include <algorithm>
#include <cstdlib>

namespace
{

const DWORD kPlainFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
const DWORD kSkinFVF = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;

// 1 / (a0 + a1 d + a2 d^2): about 16.7 at the light, 8.3 at 10 units, 0.165 at 100.
const D3DXVECTOR4 kLightAttenuation(0.06f, 0.0f, 0.0006f, 0.0f);

D3DXVECTOR4 Modulated(const D3DCOLORVALUE& colour, const D3DXVECTOR4& factor)
{
    return D3DXVECTOR4(colour.r * factor.x, colour.g * factor.y, colour.b * factor.z, colour.a * factor.w);
}

} // namespace

bool zmvoSkinnedMesh::CreateEffectFromIncludeFile(IDirect3DDevice9* pDevice)
{
    m_pDevice = pDevice;
    if (pDevice == NULL)
        return false;
    if (FAILED(D3DXCreateEffect(pDevice, g_szSkinningEffect, g_uSkinningEffectLength, NULL, NULL, 0, NULL, &m_pEffect,
                                NULL)))
    {
        MessageBoxA(NULL, "CreateEffectFromIncludeFile() failed.\nAborting...", "Error", MB_OK | MB_ICONEXCLAMATION);
        std::exit(-1);
    }
    return SUCCEEDED(m_pEffect->ValidateTechnique(m_pEffect->GetTechniqueByName("RenderScene")));
}

HRESULT zmvoSkinnedMesh::Render(const D3DXVECTOR4* pLightPositions, int iNumLights)
{
    if (m_pDevice == NULL)
        return E_FAIL;
    D3DXMATRIX mProjection, mWorld, mView;
    m_pDevice->GetTransform(D3DTS_PROJECTION, &mProjection);
    m_pDevice->GetTransform(D3DTS_WORLD, &mWorld);
    m_pDevice->GetTransform(D3DTS_VIEW, &mView);
    const D3DXMATRIX mWorldView = mWorld * mView;

    if (m_vJoints.empty())
    {
        // The lantern: the fixed-function pipeline lights it with whatever material and lights the device holds.
        m_pDevice->SetFVF(kPlainFVF);
        m_pDevice->SetStreamSource(0, m_pVertexBuffer, 0, D3DXGetFVFVertexSize(kPlainFVF));
        for (unsigned int g = 0; g < m_vGroups.size(); ++g)
        {
            SetGroupMaterial(g);
            DrawGroup(g);
        }
        return S_OK;
    }
    if (m_pEffect == NULL || m_vJoints.size() > static_cast<size_t>(kPaletteJoints))
    {
        // The palette cannot hold the skeleton (or there is no effect): the pose is skinned here, since the owner
        // asks for processor skinning only when it draws plain itself.
        UpdateSoftwareSkinning();
        return RenderSoftwareSkinned();
    }

    // The light positions the effect holds: no more than it has room for, and none for a negative count.
    const int iLights = std::min(std::max(iNumLights, 0), static_cast<int>(kMaxLights));
    m_pEffect->SetTechnique("RenderScene");
    m_iNumLights = iLights;
    m_pEffect->SetInt("g_NumLights", iLights);
    if (FAILED(m_pEffect->SetVectorArray("LightPosition", pLightPositions, iLights)))
        return E_FAIL;

    const D3DXMATRIX mWorldViewProj = mWorldView * mProjection;
    D3DXMATRIX mInverse, mWorldViewIT;
    if (D3DXMatrixInverse(&mInverse, NULL, &mWorldView) == NULL)
        D3DXMatrixIdentity(&mInverse);
    D3DXMatrixTranspose(&mWorldViewIT, &mInverse);
    m_pEffect->SetMatrix("WorldViewProj", &mWorldViewProj);
    m_pEffect->SetMatrix("WorldView", &mWorldView);
    m_pEffect->SetMatrix("WorldViewIT", &mWorldViewIT);

    // Slot 0 is the default material, which has no texture: each group's own texture reaches stage 0 in
    // SetGroupMaterial, after the pass has been applied, and that is what the sampler reads.
    m_pEffect->SetTexture("g_MeshTexture", m_vMaterials.empty() ? NULL : m_vMaterials[0].texture);
    m_pEffect->SetVector("LightAttenuation", &kLightAttenuation);

    D3DXMATRIX palette[kPaletteJoints];
    const UINT uJoints = static_cast<UINT>(m_vJoints.size());
    for (UINT j = 0; j < uJoints; ++j)
        palette[j] = m_vJoints[j].skinMatrix;
    if (FAILED(m_pEffect->SetMatrixArray("g_mhBones", palette, uJoints)))
        return E_FAIL;

    UINT uPasses = 0;
    m_pEffect->Begin(&uPasses, 0);
    for (UINT p = 0; p < uPasses; ++p)
    {
        m_pEffect->Pass(p);
        m_pDevice->SetFVF(kSkinFVF);
        m_pDevice->SetStreamSource(0, m_pSkinVertexBuffer, 0, D3DXGetFVFVertexSize(kSkinFVF));
        for (unsigned int g = 0; g < m_vGroups.size(); ++g)
        {
            SetGroupMaterial(g);
            DrawGroup(g);
        }
    }
    m_pEffect->End();
    return S_OK;
}

HRESULT zmvoSkinnedMesh::RenderSoftwareSkinned()
{
    if (m_pDevice == NULL || m_pVertexBuffer == NULL)
        return E_FAIL;
    m_pDevice->SetFVF(kPlainFVF);
    m_pDevice->SetStreamSource(0, m_pVertexBuffer, 0, D3DXGetFVFVertexSize(kPlainFVF));
    for (unsigned int g = 0; g < m_vGroups.size(); ++g)
    {
        SetGroupMaterial(g);
        DrawGroup(g);
    }
    m_pDevice->SetTexture(0, NULL);
    return S_OK;
}

HRESULT zmvoSkinnedMesh::SetGroupMaterial(unsigned int uGroup)
{
    if (m_pDevice == NULL)
        return E_FAIL;
    // A slot the materials do not have (a model group naming a material the model lacks, or a mesh whose
    // construction stopped before its materials) draws with the default material.
    const int iSlot = uGroup < m_vGroups.size() ? m_vGroups[uGroup].materialSlot : 0;
    const MeshMaterial& m =
        iSlot >= 0 && static_cast<size_t>(iSlot) < m_vMaterials.size() ? m_vMaterials[iSlot] : m_DefaultMaterial;

    m_pDevice->SetTexture(0, m.texture);
    if (m_pEffect != NULL)
    {
        // The material's colours reach the card only through the effect.
        const D3DXVECTOR4 vLight = m_vLightDiffuse.empty() ? D3DXVECTOR4(1, 1, 1, 1) : m_vLightDiffuse[0];
        const D3DXVECTOR4 vAmbient = Modulated(m.material.Ambient, m_vAmbient);
        const D3DXVECTOR4 vDiffuse = Modulated(m.material.Diffuse, vLight);
        m_pEffect->SetVector("LightAmbient", &vAmbient);
        m_pEffect->SetVector("LightDiffuse", &vDiffuse);
    }

    m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    m_pDevice->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    m_pDevice->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    m_pDevice->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);

    if (m.alpha < 1.0f)
    {
        m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    else
    {
        // The blend factors stay as they are; only blending goes off.
        m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }

    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    // Without a texture the coordinate states are left as the last textured group set them.
    if (m.texture != NULL)
    {
        if (m.sphereMap != 0)
        {
            m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
            m_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        }
        else
        {
            m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
            m_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
    }
    return S_OK;
}

HRESULT zmvoSkinnedMesh::DrawGroup(unsigned int uGroup)
{
    if (m_pDevice == NULL || m_vGroups.empty() || uGroup >= m_vGroups.size())
        return E_FAIL;
    const MeshGroup& group = m_vGroups[uGroup];
    m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, group.firstVertex, group.vertexCount / 3);
    return S_OK;
}
