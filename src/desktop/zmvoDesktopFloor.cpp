// zmvoDesktop, the floor half: the shared icon and title quads, the floor grid that carries the wallpaper, and the
// look-up of an item's place by its identifier.
#include "desktop/zmvoDesktop.h"

#include <cstdlib>

#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"

namespace
{
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x152
} // namespace

void zmvoDesktop::CreateQuadBuffer()
{
    if (FAILED(m_pDevice->CreateVertexBuffer(8 * sizeof(FloorVertex), 0, kFvf, D3DPOOL_DEFAULT, &m_pQuadBuffer,
                                             nullptr)))
    {
        zmvoLog::Trace("ERROR - CreateQuadBuffer - CreateVertexBuffer failed !");
        m_pQuadBuffer = nullptr;
        return;
    }
    void* pData = nullptr;
    if (FAILED(m_pQuadBuffer->Lock(0, 0, &pData, 0)) || pData == nullptr)
        return;
    const float s = static_cast<float>(m_iIconResolution) * 0.5f;
    // Icon quad at the icon's size, title quad of unit size (the drawing scales it); the normal of each vertex
    // is (v, u, 0) of its texture coordinates.
    const float corners[8][4] = {{-s, s, 0, 0},  {s, s, 1, 0},  {-s, -s, 0, 1},  {s, -s, 1, 1},
                                 {-1, 1, 0, 0},  {1, 1, 1, 0},  {-1, -1, 0, 1},  {1, -1, 1, 1}};
    FloorVertex* pVertices = static_cast<FloorVertex*>(pData);
    for (int i = 0; i < 8; i++)
    {
        FloorVertex& v = pVertices[i];
        v.x = corners[i][0];
        v.y = 0.0f;
        v.z = corners[i][1];
        v.u = corners[i][2];
        v.v = corners[i][3];
        v.nx = v.v;
        v.ny = v.u;
        v.nz = 0.0f;
        v.diffuse = 0xFFFFFFFF;
    }
    m_pQuadBuffer->Unlock();
}

zmvoDesktop::FloorVertex* zmvoDesktop::BuildFloorGrid(int iColumns, int iRows, int& iVertexCount)
{
    iVertexCount = 6 * (iColumns - 1) * (iRows - 1);
    FloorVertex* pVertices = new FloorVertex[iVertexCount > 0 ? iVertexCount : 0];
    if (iVertexCount <= 0)
    {
        iVertexCount = 0;
        return pVertices;
    }
    const float W = m_fFloorWidth, H = m_fFloorHeight;
    const float du = 1.0f / static_cast<float>(iColumns - 1);
    const float dv = 1.0f / static_cast<float>(iRows - 1);
    const WallPaperInfo& wp = m_wpWallPaperInfo;
    float su = 1.0f, sv = 1.0f, ou = 0.0f, ov = 0.0f;
    if (wp.tiled != 0)
    {
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        su = W / static_cast<float>(wp.width);
        sv = H / static_cast<float>(wp.height);
    }
    else if (wp.style == 0)
    {
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        m_pDevice->SetSamplerState(0, D3DSAMP_BORDERCOLOR, m_dwBackgroundColor);
        su = W / static_cast<float>(wp.width);
        sv = H / static_cast<float>(wp.height);
        ou = -((W - static_cast<float>(wp.width)) * su) / (2.0f * W);
        ov = -((H - static_cast<float>(wp.height)) * sv) / (2.0f * H);
    }
    const D3DCOLOR diffuse = m_pWallpaperTexture != nullptr ? 0xFFFFFFFF : m_dwBackgroundColor;
    for (int i = 0; i < iVertexCount; i++)
    {
        FloorVertex& v = pVertices[i];
        v.x = v.y = v.z = 0.0f;
        v.nx = 1.0f;
        v.ny = 0.2f;
        v.nz = 0.2f;
        v.diffuse = diffuse;
        v.u = v.v = 0.0f;
    }
    auto X = [&](int c) { return static_cast<float>(c) * du * W; };
    auto Z = [&](int r) { return static_cast<float>(r) * dv * H; };
    auto U = [&](int c) { return static_cast<float>(c) / static_cast<float>(iColumns - 1) * su + ou; };
    auto V = [&](int r) { return static_cast<float>(r) / static_cast<float>(iRows - 1) * sv + ov; };
    int k = 0;
    for (int r = 0; r < iRows - 1; r++)
    {
        for (int c = 0; c < iColumns - 1; c++)
        {
            const int cell[6][2] = {{c, r + 1}, {c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r}, {c + 1, r + 1}};
            for (const auto& corner : cell)
            {
                FloorVertex& v = pVertices[k++];
                v.x = X(corner[0]);
                v.z = Z(corner[1]);
                v.u = U(corner[0]);
                v.v = V(corner[1]);
            }
        }
    }
    return pVertices;
}

DesktopItem* zmvoDesktop::getDesktopItemInitalPositionByID(unsigned short ID)
{
    for (DesktopItem& item : m_vItems)
        if (item.ID == ID)
            return &item;
    zmvoLog::Trace("ERROR in getDesktopItemInitalPositionByID - could not find ID=%d", ID);
    std::exit(-1);
}
