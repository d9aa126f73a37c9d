// Drawing a skinned mesh group by group through the fixed-function pipeline: the jointless draw and the plain draw.
#include "models/zmvoSkinnedMesh.h"

namespace
{

const DWORD kPlainFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

} // namespace

HRESULT zmvoSkinnedMesh::Render(const D3DXVECTOR4* /*pLightPositions*/, int /*iNumLights*/)
{
    if (m_pDevice == NULL)
        return E_FAIL;
    if (!m_vJoints.empty())
    {
        // TODO: a mesh with joints within the palette is drawn through the skinning effect once the effect
        // framework exists. Until then, and for a skeleton the palette cannot hold, the pose is skinned here,
        // since the owner only asks for processor skinning when it draws plain itself.
        UpdateSoftwareSkinning();
        return RenderSoftwareSkinned();
    }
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
    // TODO: with a skinning effect, its "LightAmbient" (material ambient x m_vAmbient) and "LightDiffuse"
    // (material diffuse x the first light colour) are set here; no mesh has an effect before the framework exists.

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
