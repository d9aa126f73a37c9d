// zmvoDesktop, the floor half: the shared icon and title quads, the floor grid that carries the wallpaper, and the
// look-up of an item's place by its identifier.
#include "desktop/zmvoDesktop.h"
#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Position, normal, colour and one texture pair make 12 + 12 + 4 + 8 = 36 bytes, so FloorVertex
// must keep its fields in that order and without padding. Both vertex buffers are made with this
// format.
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x152
} // namespace

// Returns 1 when the desktop can be drawn and 0 when it cannot. The order matters: the wallpaper
// is settled first because BuildFloorGrid reads its texture, size and style, and the items come
// before the atlases.
int zmvoDesktop::Init(IDirect3DDevice9* pDevice, int iDesktopDetail, bool bDemo)
{
    m_pDevice = pDevice;
    if (m_wpWallPaperInfo.noBitmap == 0)
    {
        zmvoLog::Trace("Calling D3DXCreateTextureFromFileEx(%s)...", m_wpWallPaperInfo.strBitmap);
        // Opaque black of the picture becomes transparent black, so the background colour does not show there.
        if (FAILED(D3DXCreateTextureFromFileExA(pDevice, m_wpWallPaperInfo.strBitmap, D3DX_DEFAULT, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                D3DX_FILTER_TRIANGLE, 0xFF000000, nullptr, nullptr,
                                                &m_pWallpaperTexture)))
        {
            zmvoLog::Trace("ERROR - D3DXCreateTextureFromFileEx failed !");
            m_pWallpaperTexture = nullptr;
            // A wallpaper moved away, cut short, damaged or too large to load leaves the desktop as Windows shows
            // one whose wallpaper is gone, in its background colour; the screen saver still starts.
            zmvoLog::Trace("zmvoDesktop::Init - no wallpaper from %s, the floor shows the background colour",
                           m_wpWallPaperInfo.strBitmap);
            // From here on the floor counts as having no picture. The screen's size replaces the
            // picture's because BuildFloorGrid still divides by width and height when tiled is set
            // or style is 0.
            m_wpWallPaperInfo.noBitmap = 1;
            m_wpWallPaperInfo.width = GetSystemMetrics(SM_CXSCREEN);
            m_wpWallPaperInfo.height = GetSystemMetrics(SM_CYSCREEN);
        }
    }
    // Tested afresh rather than joined to the block above, since a failed load has just switched
    // noBitmap to 1 and must take the colour branch.
    if (m_wpWallPaperInfo.noBitmap == 0)
    {
        D3DSURFACE_DESC desc;
        std::memset(&desc, 0, sizeof(desc));
        if (FAILED(m_pWallpaperTexture->GetLevelDesc(0, &desc)))
        {
            zmvoLog::Trace("ERROR - D3DXCreateTextureFromFileEx - Could not get texture's level description !");
            return 0;
        }
        // D3DX may pick another format than the one asked for if the device lacks it. The two
        // accepted here both have an alpha channel, which the transparent black needs.
        if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_A1R5G5B5)
        {
            zmvoLog::Trace("ERROR - D3DXCreateTextureFromFileEx - Cannot handle texture's format ! Format = 0x%x",
                           static_cast<unsigned int>(desc.Format));
            return 0;
        }
        zmvoLog::Trace("D3DXCreateTextureFromFileEx() done.");
    }
    else
    {
        // The factor is 1/255 and brings a component from 0..255 to 0..1, so 128 becomes about
        // 0.502. RenderFloor sets this material before it draws the grid.
        m_mtrlFloor.Ambient.r = m_fTransparentColor[0] * 0.003921569f;
        m_mtrlFloor.Ambient.g = m_fTransparentColor[1] * 0.003921569f;
        m_mtrlFloor.Ambient.b = m_fTransparentColor[2] * 0.003921569f;
        if (m_wpWallPaperInfo.strBitmap[0] == '\0')
            zmvoLog::Trace("m_wpWallPaperInfo->strBitmap is empty");
    }

    // A COLORREF holds red in its low byte, then green, then blue: (255, 128, 0) gives 0x000080FF.
    // The casts to int drop any fraction before the shifts.
    COLORREF colour = static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[0])) |
                      static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[1])) << 8 |
                      static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[2])) << 16;
    HDC hScreen = GetDC(nullptr);
    int iBitsPerPixel = GetDeviceCaps(hScreen, BITSPIXEL);
    ReleaseDC(nullptr, hScreen);
    DetermineTransparentColor(iBitsPerPixel, &colour);

    // The item list has to be final before the atlases are built. RenderIcons and RenderTitles
    // walk m_vItems in order and move on one atlas cell per item, so an item added or removed
    // later would shift the picture of each one after it.
    GetDesktopItems();
    if (!bDemo)
    {
        ListSpecialIcons();
        ListDesktopDirectories();
        RemoveItemsWithoutIcon();
    }
    else
        DemoElementsOnDesktop();

    BuildIconTexture();
    BuildTitleTexture();
    if (zmvoLog::GetInstance()->IsEnabled())
        SaveTextureToFile();

    CreateQuadBuffer();
    // BuildFloorGrid takes its extent from these two fields, so they are set before the call.
    m_fFloorWidth = m_fScreenWidth;
    m_fFloorHeight = m_fScreenHeight;
    int iColumns = 0, iRows = 0;
    FloorGridSize(iDesktopDetail, iColumns, iRows);
    FloorVertex* pVertices = BuildFloorGrid(iColumns, iRows, m_iFloorVertexCount);
    void* pData = nullptr;
    bool bFloor = SUCCEEDED(pDevice->CreateVertexBuffer(static_cast<UINT>(m_iFloorVertexCount) * sizeof(FloorVertex), 0,
                                                        kFvf, D3DPOOL_MANAGED, &m_pFloorBuffer, nullptr));
    // A failed creation stops the test before Lock is reached through the pointer. Lock with
    // offset and size 0 maps the whole buffer.
    if (bFloor && SUCCEEDED(m_pFloorBuffer->Lock(0, 0, &pData, 0)) && pData != nullptr)
    {
        std::memcpy(pData, pVertices, static_cast<size_t>(m_iFloorVertexCount) * sizeof(FloorVertex));
        m_pFloorBuffer->Unlock();
    }
    else
        bFloor = false;
    // The array belongs to Init once BuildFloorGrid returns it, and is freed whether or not the
    // copy was made.
    delete[] pVertices;
    // The drawing relies on both buffers; without them there is no desktop to show.
    if (!bFloor || m_pQuadBuffer == nullptr)
    {
        zmvoLog::Trace("ERROR - zmvoDesktop::Init - could not make the floor or quad vertex buffer !");
        return 0;
    }
    return 1;
}

// One buffer serves all icons and titles: vertices 0 to 3 are the icon's strip, 4 to 7 the
// title's, and the drawing rewrites texture coordinates before each quad. A failed creation shows
// as a null m_pQuadBuffer, which Init tests.
void zmvoDesktop::CreateQuadBuffer()
{
    if (FAILED(
            m_pDevice->CreateVertexBuffer(8 * sizeof(FloorVertex), 0, kFvf, D3DPOOL_DEFAULT, &m_pQuadBuffer, nullptr)))
    {
        zmvoLog::Trace("ERROR - CreateQuadBuffer - CreateVertexBuffer failed !");
        m_pQuadBuffer = nullptr;
        return;
    }
    void* pData = nullptr;
    if (FAILED(m_pQuadBuffer->Lock(0, 0, &pData, 0)) || pData == nullptr)
        return;
    // Half the size on either side centres the quad on its body: a resolution of 48 gives corners
    // at -24 and 24.
    const float s = static_cast<float>(m_iIconResolution) * 0.5f;
    // Icon quad at the icon's size, title quad of unit size (the drawing scales it); the normal of each vertex
    // is (v, u, 0) of its texture coordinates.
    const float corners[8][4] = {{-s, s, 0, 0}, {s, s, 1, 0}, {-s, -s, 0, 1}, {s, -s, 1, 1},
                                 {-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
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

// The counts are grid points, not cells, and a cell needs at least two of each. The caller owns
// the returned array and must use delete[], even when the count comes back as 0.
zmvoDesktop::FloorVertex* zmvoDesktop::BuildFloorGrid(int iColumns, int iRows, int& iVertexCount)
{
    // Two triangles per cell: 5 columns and 4 rows make 4 * 3 = 12 cells and 72 vertices.
    iVertexCount = 6 * (iColumns - 1) * (iRows - 1);
    FloorVertex* pVertices = new FloorVertex[iVertexCount > 0 ? iVertexCount : 0];
    if (iVertexCount <= 0)
    {
        iVertexCount = 0;
        return pVertices;
    }
    const float W = m_fFloorWidth, H = m_fFloorHeight;
    // No division by zero here: a count of 1 would have made the product above 0 and returned
    // already.
    const float du = 1.0f / static_cast<float>(iColumns - 1);
    const float dv = 1.0f / static_cast<float>(iRows - 1);
    const WallPaperInfo& wp = m_wpWallPaperInfo;
    // These defaults stretch the picture exactly once over the floor; they stay when it is not
    // tiled and style is not 0.
    float su = 1.0f, sv = 1.0f, ou = 0.0f, ov = 0.0f;
    // Tiling takes precedence over style. A floor 1920 wide with a picture 256 wide gives su =
    // 7.5, and wrapping repeats the picture seven and a half times.
    if (wp.tiled != 0)
    {
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        su = W / static_cast<float>(wp.width);
        sv = H / static_cast<float>(wp.height);
    }
    else if (wp.style == 0)
    {
        // The picture keeps its size and sits in the middle. With W = 1920 and a width of 640, su
        // is 3 and ou is -1, so u runs from -1 to 2 and the picture fills x = 640 to 1280; outside
        // 0..1 the border colour shows. RenderFloor sets the address modes again but not this
        // colour.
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
            // The two triangles share the diagonal from (c, r + 1) to (c + 1, r). Both run
            // clockwise on the screen once RenderFloor has turned the grid over, as the
            // D3DCULL_CCW left by Render demands; another order would make them vanish.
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

// Hands out the whole item, the first with this ID, as a pointer into m_vItems that holds only
// while the vector is unchanged. It never returns null: an unknown ID ends the process.
DesktopItem* zmvoDesktop::getDesktopItemInitalPositionByID(unsigned short ID)
{
    for (DesktopItem& item : m_vItems)
        if (item.ID == ID)
            return &item;
    zmvoLog::Trace("ERROR in getDesktopItemInitalPositionByID - could not find ID=%d", ID);
    std::exit(-1);
}
