// zmvoDesktop, the drawing half: the floor under the wallpaper or the background colour, then every icon still in
// play and every title as one textured quad at the pose of its body, all icons from one atlas, all titles from
// another.
#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstring>

namespace
{
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x152
const UINT kStride = sizeof(zmvoDesktop::FloorVertex);                        // 36 bytes
const float kPi = 3.14159265358979f;

// Both atlas passes begin alike: texels of alpha 0 (the colour key) are not drawn, the texture is modulated by the
// lit vertex colour, and texture coordinates outside a cell do not wrap round into the opposite edge.
void BeginAtlasPass(IDirect3DDevice9* pDevice, IDirect3DTexture9* pAtlas)
{
    pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHAREF, 0);
    pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    pDevice->SetTexture(0, pAtlas);
}
} // namespace

void zmvoDesktop::Render(bool bWireframe, float fEmissive)
{
    if (bWireframe)
    {
        m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        RenderFloor();
        m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    else
        RenderFloor();

    // Icons and titles take their light from the ambient level alone, plus the glow the settings ask for.
    D3DMATERIAL9 material;
    std::memset(&material, 0, sizeof(material));
    material.Ambient.r = material.Ambient.g = material.Ambient.b = material.Ambient.a = 1.0f;
    material.Emissive.r = material.Emissive.g = material.Emissive.b = material.Emissive.a = fEmissive;
    m_pDevice->SetMaterial(&material);

    m_pDevice->SetStreamSource(0, m_pQuadBuffer, 0, kStride);
    m_pDevice->SetFVF(kFvf);
    // A body may land upside down; its quad must show from either side.
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    RenderIcons();
    RenderTitles();
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void zmvoDesktop::RenderFloor()
{
    m_pDevice->SetMaterial(&m_mtrlFloor);
    // The grid spans (0..W, 0..H) with its first row at the picture's top; turned over and centred, that row lies
    // at the top of the screen, 2 units under the plane the bodies rest on.
    D3DXMATRIX rotation, translation, world;
    D3DXMatrixRotationX(&rotation, kPi);
    D3DXMatrixTranslation(&translation, -m_fScreenWidth / 2, -2.0f, m_fScreenHeight / 2);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    m_pDevice->SetTransform(D3DTS_WORLD, &world);
    const DWORD dwAddress = m_wpWallPaperInfo.tiled != 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_BORDER;
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, dwAddress);
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, dwAddress);
    m_pDevice->SetTexture(0, m_pWallpaperTexture);
    m_pDevice->SetStreamSource(0, m_pFloorBuffer, 0, kStride);
    m_pDevice->SetFVF(kFvf);
    if (m_pFloorBuffer != nullptr && m_iFloorVertexCount >= 3)
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_iFloorVertexCount / 3));
}

void zmvoDesktop::RenderIcons()
{
    BeginAtlasPass(m_pDevice, m_pIconTexture);
    ResetAtlasCursor();
    std::vector<IconBody>& vIcons = swPhysicsIconWrapper->GetIcons();
    if (!vIcons.empty())
    {
        for (DesktopItem& item : m_vItems)
        {
            IconBody* pRecord = nullptr;
            for (IconBody& record : vIcons)
                if (record.iconID == item.ID)
                {
                    pRecord = &record;
                    break;
                }
            // A fallen icon (or one the kit could not give a body) is not drawn, but its cell is passed over so
            // that the icons after it keep theirs.
            if (pRecord == nullptr || pRecord->body == nullptr)
            {
                SetIconTextureCoordinates(&item);
                continue;
            }
            D3DXMATRIX world;
            GetBodyWorldMatrix(&world, pRecord->body);
            m_pDevice->SetTransform(D3DTS_WORLD, &world);
            SetIconTextureCoordinates(&item);
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
    }
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

void zmvoDesktop::RenderTitles()
{
    BeginAtlasPass(m_pDevice, m_pTitleTexture);
    ResetAtlasCursor();
    std::vector<IconBody>& vTitles = swPhysicsIconWrapper->GetTitles();
    for (size_t k = 0; k < m_vItems.size(); k++)
    {
        DesktopItem& item = m_vItems[k];
        D3DXMATRIX world;
        // Titles are never skipped: one whose body fell off the world is drawn where its body is. Without a body
        // (or past the last one) a title lies level where its body would have started.
        if (k < vTitles.size() && vTitles[k].body != nullptr)
            GetBodyWorldMatrix(&world, vTitles[k].body);
        else
        {
            const float r = static_cast<float>(item.rect.bottom - item.rect.top);
            D3DXMatrixTranslation(&world, item.x, 0.0f, item.z - r / 2);
        }
        m_pDevice->SetTransform(D3DTS_WORLD, &world);
        SetTitleTextureCoordinates(&item);
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
    }
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

void zmvoDesktop::SetIconTextureCoordinates(DesktopItem*)
{
    void* pData = nullptr;
    if (m_pQuadBuffer != nullptr && SUCCEEDED(m_pQuadBuffer->Lock(0, 0, &pData, 0)) && pData != nullptr)
    {
        const float s = NbCol > 0 ? 1.0f / static_cast<float>(NbCol) : 1.0f;
        const float u = m_fCursorU, v = m_fCursorV;
        FloorVertex* pV = static_cast<FloorVertex*>(pData);
        const float uv[4][2] = {{u, v}, {u + s, v}, {u, v + s}, {u + s, v + s}};
        for (int i = 0; i < 4; i++)
        {
            pV[i].u = uv[i][0];
            pV[i].v = uv[i][1];
        }
        m_pQuadBuffer->Unlock();
    }
    AdvanceAtlasCursor();
}

void zmvoDesktop::SetTitleTextureCoordinates(DesktopItem* pItem)
{
    void* pData = nullptr;
    if (m_pQuadBuffer != nullptr && SUCCEEDED(m_pQuadBuffer->Lock(0, 0, &pData, 0)) && pData != nullptr)
    {
        const float s = NbCol > 0 ? 1.0f / static_cast<float>(NbCol) : 1.0f;
        const float u = m_fCursorU, v = m_fCursorV;
        const int tw = pItem->titleWidth, th = pItem->titleHeight;
        const int cw = m_iTitleCellWidth > 0 ? m_iTitleCellWidth : 1;
        const int ch = m_iTitleCellHeight > 0 ? m_iTitleCellHeight : 1;
        const float hw = static_cast<float>(tw) * 0.5f, hh = static_cast<float>(th) * 0.5f;
        FloorVertex* pV = static_cast<FloorVertex*>(pData) + 4;
        const float xz[4][2] = {{-hw, hh}, {hw, hh}, {-hw, -hh}, {hw, -hh}};
        // The title as the atlas holds it: centred in its cell and top-aligned, read from 2 texels further left
        // and 1 texel less far right.
        const float d = hw - static_cast<float>(cw) * 0.5f;
        const float left = u - (d + 2.0f) * s / static_cast<float>(cw);
        const float right = u + s + (d - 1.0f) * s / static_cast<float>(cw);
        const float top = v;
        const float bottom = v + s + static_cast<float>(th - ch) * s / static_cast<float>(ch);
        const float uv[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
        for (int i = 0; i < 4; i++)
        {
            pV[i].x = xz[i][0];
            pV[i].z = xz[i][1];
            pV[i].u = uv[i][0];
            pV[i].v = uv[i][1];
        }
        m_pQuadBuffer->Unlock();
    }
    AdvanceAtlasCursor();
}

void zmvoDesktop::AdvanceAtlasCursor()
{
    if (NbCol <= 0)
    {
        ResetAtlasCursor();
        return;
    }
    const float fCells = static_cast<float>(NbCol);
    const float s = 1.0f / fCells;
    // The cursor moves by whole cells: its column and row are recovered from the coordinates, never accumulated.
    int column = static_cast<int>(m_fCursorU * fCells + 0.5f) + 1;
    int row = static_cast<int>(m_fCursorV * fCells + 0.5f);
    if (column >= NbCol)
    {
        column = 0;
        row++;
        if (row >= NbCol)
            row = 0;
    }
    m_fCursorU = static_cast<float>(column) * s;
    m_fCursorV = static_cast<float>(row) * s;
}

void zmvoDesktop::GetBodyWorldMatrix(D3DXMATRIX* pOut, neRigidBody* pBody)
{
    const neV3 p = pBody->GetPos();
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, p[0] * 10.0f, p[1] * 10.0f, p[2] * 10.0f);
    const neM3 r = pBody->GetRotationM3();
    D3DXMATRIX rotation(r[0][0], r[0][1], r[0][2], 0.0f, r[1][0], r[1][1], r[1][2], 0.0f, r[2][0], r[2][1], r[2][2],
                        0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    D3DXMatrixMultiply(pOut, &rotation, &translation);
}
