// zmvoDesktop, the atlas half: the colour key, the layout of the icon and title atlases, and the drawing of each
// icon and title into its cell with the graphics device interface.
#include "desktop/zmvoDesktop.h"
#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstring>

namespace
{

// The drawing and measuring flags must agree on wrapping, since a title measured under other rules
// would not have the size it is drawn with. DT_NOPREFIX keeps an ampersand in a title as a
// character instead of underlining the next one. DT_END_ELLIPSIS without DT_MODIFYSTRING changes
// only what is painted, not the string passed in.
const UINT kDrawTitle = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
// DT_CALCRECT makes DrawTextA paint nothing and adjust the rectangle to the text instead.
const UINT kMeasureTitle = kDrawTitle | DT_CALCRECT;

// Narrows a handle to an int for the %d fields of the trace. Graphics and icon handles have only
// 32 significant bits, so a 64-bit build loses nothing by it.
int HandleValue(const void* pHandle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(pHandle));
}

// The rectangle is both input and output: its width on entry is where lines wrap, and on return
// its right and bottom edges fit the text. A caller that measures again must therefore reset it
// first.
void MeasureTitle(DesktopItem* pItem, HDC hDC, const char* szTitle, RECT* pRect)
{
    DrawTextA(hDC, szTitle, static_cast<int>(std::strlen(szTitle)), pRect, kMeasureTitle);
    // These sizes are stored in the item itself, so they outlast the string and the device context
    // they were measured with.
    pItem->titleWidth = pRect->right - pRect->left;
    pItem->titleHeight = pRect->bottom - pRect->top;
}

} // namespace

// The pixels belong to the bitmap: *ppBits is valid until DeleteObject is called on the returned
// handle. NULL comes back on failure, and the callers here test for it. In memory each pixel is
// blue, green, red and one unused byte, the same order as a texel of D3DFMT_A8R8G8B8.
HBITMAP CreateDirectBitmap(int iWidth, int iHeight, HDC hDC, void** ppBits)
{
    BITMAPINFO bmi;
    // Zeroing also sets biSizeImage to 0, which is allowed for BI_RGB because the size follows
    // from the other fields.
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = iWidth;
    bmi.bmiHeader.biHeight = iHeight; // positive: rows bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, ppBits, nullptr, 0);
}

// Works in place on szTitle, so the caller passes a copy if the full title matters. Each pass
// removes the last blank and adds none, so the loop ends. A title with no blank left may still be
// too tall; it then relies on the ellipsis flag and on DrawTextA clipping to the cell.
void TruncateTitleIfHeightExtends(DesktopItem* pItem, HDC hDC, char* szTitle, RECT* pCell)
{
    zmvoLog::Trace("TruncateTitleIfHeightExtends - testing \"%s\"", szTitle);
    // Measuring changes the rectangle, so the cell itself is kept untouched as the limit for the
    // loop.
    RECT rc = *pCell;
    MeasureTitle(pItem, hDC, szTitle, &rc);
    while (pItem->titleHeight > pCell->bottom - pCell->top)
    {
        zmvoLog::Trace("%s will go out of the rectangle !", szTitle);
        // Example: "My long file name" is cut to "My long file", loses three characters and
        // becomes "My long f..."; if that is still too tall, the next pass gives "My l...", and
        // the one after it "...".
        char* pBlank = std::strrchr(szTitle, ' ');
        if (pBlank == nullptr)
            break;
        *pBlank = '\0';
        size_t iLength = std::strlen(szTitle);
        // With three characters or fewer nothing is kept and the title becomes just "...". A very
        // short title can grow this way, so the buffer must hold at least four bytes.
        szTitle[iLength > 3 ? iLength - 3 : 0] = '\0';
        std::strcat(szTitle, "...");
        zmvoLog::Trace("TruncateTitleIfHeightExtends - testing \"%s\"", szTitle);
        // Measured in the cell it will be drawn in, so that the size kept is the size drawn.
        rc = *pCell;
        MeasureTitle(pItem, hDC, szTitle, &rc);
    }
}

// Finds the smallest square grid that holds all items: 10 items give 4, 16 also give 4, 17 give 5.
// An empty list gives 1, so the result can be used as a divisor.
int zmvoDesktop::ComputeNbCol(size_t iItemCount)
{
    int n = 1;
    // Multiplying as size_t avoids a signed overflow and a comparison of signed with unsigned.
    while (static_cast<size_t>(n) * static_cast<size_t>(n) < iItemCount)
        n++;
    return n;
}

// One cell size serves all titles, so it is taken from the widest and the tallest item rectangle.
// It also sets NbCol, which both atlases share.
void zmvoDesktop::ComputeTitleCellSize()
{
    m_iTitleCellWidth = 0;
    m_iTitleCellHeight = 0;
    for (const DesktopItem& item : m_vItems)
    {
        m_iTitleCellWidth = std::max<int>(m_iTitleCellWidth, item.rect.right - item.rect.left);
        m_iTitleCellHeight = std::max<int>(m_iTitleCellHeight, item.rect.bottom - item.rect.top);
    }
    // Both sizes are rounded up to even numbers, so a widest rectangle of 75 pixels gives cells 76
    // wide.
    if (m_iTitleCellWidth % 2 != 0)
        m_iTitleCellWidth++;
    // The height left for the title is the item's rectangle less the icon: a tallest rectangle of
    // 73 with an icon size of 32 gives 41, rounded up to 42. Without items the result is negative,
    // which BuildTitleTexture rejects.
    m_iTitleCellHeight -= m_iIconResolution;
    if (m_iTitleCellHeight % 2 != 0)
        m_iTitleCellHeight++;
    NbCol = ComputeNbCol(m_vItems.size());
}

// Paints the colour into a bitmap of the given depth, copies it to a 32-bit bitmap and reads back
// the first pixel. A 16-bit display keeps only five or six bits per channel, so the colour read
// back can differ slightly from *pColor. It must run before the atlases are filled, because
// painting and comparing both use this key.
int zmvoDesktop::DetermineTransparentColor(int iBitsPerPixel, COLORREF* pColor)
{
    HDC hDC1 = CreateCompatibleDC(nullptr);
    void* pBits = nullptr;
    HBITMAP hDib = CreateDirectBitmap(32, 32, hDC1, &pBits);
    if (hDib == nullptr)
    {
        zmvoLog::Trace("zmvoDesktop::DetermineTransparentColor() - DirectBitmap = NULL");
        DeleteDC(hDC1);
        // The key is read as blue, green, red everywhere after this; keep the background colour in that order.
        float fRed = m_fTransparentColor[0];
        m_fTransparentColor[0] = m_fTransparentColor[2];
        m_fTransparentColor[2] = fRed;
        m_fTransparentColor[3] = 0.0f;
        return 1;
    }
    // A bitmap of the display's depth holds the background colour as the display would show it.
    HBITMAP hBitmap = CreateBitmap(32, 32, 1, static_cast<UINT>(iBitsPerPixel), nullptr);
    HDC hDC2 = CreateCompatibleDC(nullptr);
    HGDIOBJ hOldBitmap2 = SelectObject(hDC2, hBitmap);
    HBRUSH hBrush = CreateSolidBrush(*pColor);
    HGDIOBJ hOldBrush = SelectObject(hDC2, hBrush);
    PatBlt(hDC2, 0, 0, 32, 32, PATCOPY);
    SelectObject(hDC2, hOldBrush);
    DeleteObject(hBrush);

    HGDIOBJ hOldBitmap1 = SelectObject(hDC1, hDib);
    if (!BitBlt(hDC1, 0, 0, 32, 32, hDC2, 0, 0, SRCCOPY))
        zmvoLog::Trace("ERROR - DetermineTransparentColor() - BitBlt failed!");
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(hDC2, hOldBitmap2);
    DeleteObject(hBitmap);
    SelectObject(hDC1, hOldBitmap1);

    // The whole bitmap has one colour, so the first pixel stands for all of it. It has to be read
    // before hDib is deleted, which frees the memory.
    const unsigned char* pPixel = static_cast<const unsigned char*>(pBits);
    for (int i = 0; i < 4; i++)
        m_fTransparentColor[i] = static_cast<float>(pPixel[i]);
    DeleteDC(hDC2);
    DeleteDC(hDC1);
    DeleteObject(hDib);
    return 1;
}

// Uses the classic two-step icon drawing, an AND with the mask and then an OR with the colours,
// over a background filled with the key. What the icon leaves uncovered keeps the key colour and
// later gets alpha 0.
HBITMAP zmvoDesktop::ComposeIconBitmap(ICONINFO* pIconInfo)
{
    const int S = m_iIconResolution;
    zmvoLog::Trace("addIconToTexture - theIconInfo->xHotspot = %d - theIconInfo->yHotspot = %d",
                   static_cast<int>(pIconInfo->xHotspot), static_cast<int>(pIconInfo->yHotspot));
    BITMAP bm;
    std::memset(&bm, 0, sizeof(bm));
    GetObjectA(pIconInfo->hbmColor, sizeof(bm), &bm);
    zmvoLog::Trace("addIconToTexture - bm.bmBitsPixel = %d - bm.bmPlanes = %d", bm.bmBitsPixel, bm.bmPlanes);
    // The bitmap takes the icon's own plane count and depth, so that the colour bitmap can be
    // combined with it directly.
    HBITMAP hWork = CreateBitmap(S, S, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    zmvoLog::Trace("addIconToTexture - hSomeBitmap = %d", HandleValue(hWork));

    HDC hColorDC = CreateCompatibleDC(nullptr);
    HDC hMaskDC = CreateCompatibleDC(nullptr);
    HDC hWorkDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOldMask = SelectObject(hMaskDC, pIconInfo->hbmMask);
    HGDIOBJ hOldWork = SelectObject(hWorkDC, hWork);

    // The key is stored as blue, green, red, while a COLORREF has red in its lowest byte, hence
    // the reversed indices. Blue 0x80, green 0x40, red 0x10 and a fourth value of 0 give
    // 0x00804010.
    COLORREF key = static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[2])) |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[1])) << 8 |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[0])) << 16 |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[3])) << 24;
    HBRUSH hBrush = CreateSolidBrush(key);
    zmvoLog::Trace("addIconToTexture - myTransparentColorBrush=%d", HandleValue(hBrush));
    HGDIOBJ hOldBrush = SelectObject(hWorkDC, hBrush);
    PatBlt(hWorkDC, 0, 0, S, S, PATCOPY);
    SelectObject(hWorkDC, hOldBrush);
    DeleteObject(hBrush);

    // Centred; a larger icon gets negative offsets and is clipped to the cell.
    int x = (S - bm.bmWidth) / 2;
    int y = (S - bm.bmHeight) / 2;
    // The mask is white outside the icon and black inside, so the AND keeps the key around the
    // icon and clears its shape to black. It has to come before the OR, which would otherwise mix
    // the icon's colours with the key.
    if (!BitBlt(hWorkDC, x, y, bm.bmWidth, bm.bmHeight, hMaskDC, 0, 0, SRCAND))
        zmvoLog::Trace("ERROR - DetermineTransparentColor() - BitBlt(SRCAND) failed!");
    HGDIOBJ hOldColor = SelectObject(hColorDC, pIconInfo->hbmColor);
    // Black pixels of the colour bitmap change nothing in an OR, so the key survives around the
    // shape.
    if (!BitBlt(hWorkDC, x, y, bm.bmWidth, bm.bmHeight, hColorDC, 0, 0, SRCPAINT))
        zmvoLog::Trace("ERROR - DetermineTransparentColor() - BitBlt(SRCPAINT) failed!");

    SelectObject(hColorDC, hOldColor);
    SelectObject(hMaskDC, hOldMask);
    // The finished bitmap must leave this device context, because a bitmap can be selected into
    // only one at a time and CopyPictureToCell selects it into its own.
    SelectObject(hWorkDC, hOldWork);
    DeleteDC(hColorDC);
    DeleteDC(hMaskDC);
    DeleteDC(hWorkDC);
    return hWork;
}

// The target is the cell in m_iIconCell, which BuildIconTexture sets before each call; nothing
// here moves it on. If no bitmap could be made, the cell is left as it was.
void zmvoDesktop::addIconToTexture(ICONINFO* pIconInfo)
{
    HBITMAP hWork = ComposeIconBitmap(pIconInfo);
    if (hWork == nullptr)
        return;
    addBitmapToTexture(hWork);
    DeleteObject(hWork);
}

// Besides drawing, this updates the item's titleWidth and titleHeight through
// TruncateTitleIfHeightExtends. The cell size and the colour key must be set before it is called.
HBITMAP zmvoDesktop::DrawTitleBitmap(DesktopItem* pItem)
{
    const int cw = m_iTitleCellWidth, ch = m_iTitleCellHeight;
    HDC hDC = CreateCompatibleDC(nullptr);
    void* pBits = nullptr;
    HBITMAP hDib = CreateDirectBitmap(cw, ch, hDC, &pBits);
    if (hDib == nullptr)
    {
        zmvoLog::Trace("zmvoDesktop::addTitleToTexture() - hSomeBitmap = NULL");
        DeleteDC(hDC);
        return nullptr;
    }
    HGDIOBJ hOldBitmap = SelectObject(hDC, hDib);
    COLORREF key = static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[2])) |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[1])) << 8 |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[0])) << 16 |
                   static_cast<COLORREF>(static_cast<int>(m_fTransparentColor[3])) << 24;
    HBRUSH hBrush = CreateSolidBrush(key);
    HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
    PatBlt(hDC, 0, 0, cw, ch, PATCOPY);
    SelectObject(hDC, hOldBrush);
    DeleteObject(hBrush);

    // Transparent mode leaves the key visible between the letters. In opaque mode the text
    // background would be filled with another colour, which would not match the key and would turn
    // opaque in the atlas.
    int iOldMode = SetBkMode(hDC, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hDC, RGB(255, 255, 255));
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof(lf));
    // The font is the one the user has set for icon titles, so line breaks and sizes follow that
    // setting.
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
    HFONT hFont = CreateFontIndirectA(&lf);
    HGDIOBJ hOldFont = SelectObject(hDC, hFont);

    // The rectangle stops one pixel short of the right and bottom edges, which keeps neighbouring
    // titles apart in the atlas.
    RECT rcCell = {0, 0, cw - 1, ch - 1};
    // The title is shortened in a local copy, so the item keeps its full text. The last byte is
    // forced to zero in case the stored title fills its array.
    char szTitle[sizeof(pItem->title)];
    std::memcpy(szTitle, pItem->title, sizeof(szTitle));
    szTitle[sizeof(szTitle) - 1] = '\0';
    TruncateTitleIfHeightExtends(pItem, hDC, szTitle, &rcCell);
    DrawTextA(hDC, szTitle, static_cast<int>(std::strlen(szTitle)), &rcCell, kDrawTitle);

    SetTextColor(hDC, oldColor);
    SetBkMode(hDC, iOldMode);
    SelectObject(hDC, hOldFont);
    DeleteObject(hFont);
    SelectObject(hDC, hOldBitmap);
    DeleteDC(hDC);
    return hDib;
}

// Fills the cell in m_iTitleCell, which the caller sets, and frees the bitmap that DrawTitleBitmap
// hands over.
void zmvoDesktop::addTitleToTexture(DesktopItem* pItem)
{
    HBITMAP hDib = DrawTitleBitmap(pItem);
    if (hDib == nullptr)
        return;
    addBitmapToTitleTexture(hDib);
    DeleteObject(hDib);
}

namespace
{

// Copies a picture into cell (column, row) of an atlas, upright, with alpha 0 where the key shows.
void CopyPictureToCell(IDirect3DTexture9* pTexture, HBITMAP hPicture, int iCell, int iNbCol, const float* fKey,
                       const char* szNoDibTrace, const char* szStretchTrace)
{
    if (iNbCol <= 0)
        return; // no layout yet: there is no cell to fill
    BITMAP bm;
    std::memset(&bm, 0, sizeof(bm));
    // The picture's own size serves as the cell size in the position sums below, so each picture
    // must be exactly one cell large: icon size squared for icons, title cell width by height for
    // titles.
    GetObjectA(hPicture, sizeof(bm), &bm);
    const int w = bm.bmWidth, h = bm.bmHeight;
    HDC hDst = CreateCompatibleDC(nullptr);
    void* pBits = nullptr;
    HBITMAP hDib = CreateDirectBitmap(w, h, hDst, &pBits);
    if (hDib == nullptr)
    {
        zmvoLog::Trace("%s", szNoDibTrace);
        DeleteDC(hDst);
        return;
    }
    HDC hSrc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOldSrc = SelectObject(hSrc, hPicture);
    HGDIOBJ hOldDst = SelectObject(hDst, hDib);
    // Upside down into the bottom-up DIB: its first row in memory is the picture's top row.
    if (!StretchBlt(hDst, 0, h - 1, w, -h, hSrc, 0, 0, w, h, SRCCOPY) && szStretchTrace != nullptr)
        zmvoLog::Trace("%s", szStretchTrace);
    SelectObject(hDst, hOldDst);
    SelectObject(hSrc, hOldSrc);

    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    D3DLOCKED_RECT locked;
    if (pTexture != nullptr && SUCCEEDED(pTexture->GetLevelDesc(0, &desc)) &&
        SUCCEEDED(pTexture->LockRect(0, &locked, nullptr, 0)))
    {
        // Cells run left to right, then down. With 4 columns, cell 6 is column 2 of row 1; for
        // 32-pixel icons its top left texel is (64, 32).
        const int c = iCell % iNbCol, r = iCell / iNbCol;
        const unsigned char* pRows = static_cast<const unsigned char*>(pBits);
        unsigned char* pTexels = static_cast<unsigned char*>(locked.pBits);
        for (int y = 0; y < h; y++)
        {
            int ty = r * h + y;
            if (ty < 0 || ty >= static_cast<int>(desc.Height))
                continue; // a picture larger than its cell stays inside the texture
            for (int x = 0; x < w; x++)
            {
                int tx = c * w + x;
                if (tx < 0 || tx >= static_cast<int>(desc.Width))
                    continue;
                // Rows of a 32-bit bitmap have no padding, so w * 4 bytes is the exact row length.
                // Texture rows may be padded, which is why the texel address uses Pitch.
                const unsigned char* pPixel = pRows + (static_cast<size_t>(y) * w + x) * 4;
                unsigned char* pTexel =
                    pTexels + static_cast<size_t>(ty) * static_cast<size_t>(locked.Pitch) + static_cast<size_t>(tx) * 4;
                // The comparison is exact, and the floats hold whole byte values, so no tolerance
                // is needed. A pixel that differs from the key by one step in one channel, such as
                // a smoothed letter edge, becomes fully opaque.
                bool bKey = pPixel[0] == fKey[0] && pPixel[1] == fKey[1] && pPixel[2] == fKey[2];
                pTexel[0] = pPixel[0];
                pTexel[1] = pPixel[1];
                pTexel[2] = pPixel[2];
                pTexel[3] = bKey ? 0 : 255;
            }
        }
        pTexture->UnlockRect(0);
    }
    // The clean-up is outside the lock block, so it also runs when there is no texture or the lock
    // fails.
    DeleteDC(hSrc);
    DeleteDC(hDst);
    DeleteObject(hDib);
}

} // namespace

void zmvoDesktop::addBitmapToTexture(HBITMAP hPicture)
{
    CopyPictureToCell(m_pIconTexture, hPicture, m_iIconCell, NbCol, m_fTransparentColor,
                      "zmvoDesktop::addBitmapToTexture() - DirectBitmap = NULL",
                      "ERROR - addBitmapToTexture() - StretchBlt failed!");
}

// The null last argument means that a failed StretchBlt on a title is not traced.
void zmvoDesktop::addBitmapToTitleTexture(HBITMAP hPicture)
{
    CopyPictureToCell(m_pTitleTexture, hPicture, m_iTitleCell, NbCol, m_fTransparentColor,
                      "zmvoDesktop::addBitmapToTitleTexture() - DirectBitmap = NULL", nullptr);
}

// Item k goes into cell k, and BuildTitleTexture uses the same numbering and the same NbCol, so
// the item list must stay unchanged between the two. Ten icons of 32 pixels give 4 columns and a
// texture of 128 by 128.
int zmvoDesktop::BuildIconTexture()
{
    const int S = m_iIconResolution;
    NbCol = ComputeNbCol(m_vItems.size());
    const int iTextureSize = NbCol * S;
    zmvoLog::Trace("NbCol = %d - iTextureSize=%d, m_iIconResolution=%d", NbCol, iTextureSize, S);
    zmvoLog::Trace("BuildIconTexture - Creating (%dx%d) texture.", iTextureSize, iTextureSize);
    if (FAILED(D3DXCreateTexture(m_pDevice, static_cast<UINT>(iTextureSize), static_cast<UINT>(iTextureSize), 1, 0,
                                 D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pIconTexture)))
    {
        zmvoLog::Trace("ERROR - BuildIconTexture - D3DXCreateTexture(%dx%d) failed!", iTextureSize, iTextureSize);
        m_pIconTexture = nullptr;
        return 0;
    }
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    if (FAILED(m_pIconTexture->GetLevelDesc(0, &desc)))
    {
        zmvoLog::Trace("ERROR - BuildIconTexture - Could not get texture's level description !");
        return 0;
    }
    // D3DXCreateTexture may choose another format if the device lacks the requested one.
    // CopyPictureToCell writes four bytes per texel in a fixed order, so another format is refused
    // here.
    if (desc.Format != D3DFMT_A8R8G8B8)
    {
        zmvoLog::Trace("ERROR - BuildIconTexture - Cannot handle texture's format ! Format = 0x%x",
                       static_cast<unsigned int>(desc.Format));
        return 0;
    }
    for (size_t k = 0; k < m_vItems.size(); k++)
    {
        DesktopItem& item = m_vItems[k];
        m_iIconCell = static_cast<int>(k);
        ICONINFO iconInfo;
        std::memset(&iconInfo, 0, sizeof(iconInfo));
        // GetIconInfo creates new copies of the mask and colour bitmaps, which is why both are
        // deleted at the end of the pass. If it fails, the cell stays unfilled but still counts,
        // so later items keep their places.
        if (!GetIconInfo(item.icon, &iconInfo))
        {
            zmvoLog::Trace("ERROR(%d) - GetIconInfo failed! it->icon=%d", static_cast<int>(GetLastError()),
                           HandleValue(item.icon));
            continue;
        }
        addIconToTexture(&iconInfo);
        if (!DestroyIcon(item.icon))
            zmvoLog::Trace("ERROR - BuildIconTexture - DestroyIcon failed!");
        // Clearing the handle keeps the destroyed icon from being used again. The icon atlas can
        // therefore be filled only once from the same items.
        item.icon = nullptr;
        if (!DeleteObject(iconInfo.hbmColor))
            zmvoLog::Trace("ERROR - BuildIconTexture - DeleteObject(MyIconInfo.hbmColor) failed!");
        if (!DeleteObject(iconInfo.hbmMask))
            zmvoLog::Trace("ERROR - BuildIconTexture - DeleteObject(MyIconInfo.hbmMask) failed!");
    }
    // The position is left just past the last item. With 16 items and 4 columns that is cell 16,
    // in row 4, below the four rows laid out.
    m_iIconCell = static_cast<int>(m_vItems.size());
    return 1;
}

// The colour key must be known by now, and each item's rectangle must be filled in, since the cell
// size comes from it.
int zmvoDesktop::BuildTitleTexture()
{
    ComputeTitleCellSize();
    const int iTextureWidth = NbCol * m_iTitleCellWidth;
    const int iTextureHeight = NbCol * m_iTitleCellHeight;
    zmvoLog::Trace("NbCol = %d - iTextureWidth=%d, iTextureHeight=%d", NbCol, iTextureWidth, iTextureHeight);
    zmvoLog::Trace("BuildTitleTexture - Creating (%dx%d) texture.", iTextureWidth, iTextureHeight);
    // A zero or negative size, as with an empty item list, takes the failure path before the casts
    // to UINT could turn a negative number into a huge one.
    if (iTextureWidth <= 0 || iTextureHeight <= 0 ||
        FAILED(D3DXCreateTexture(m_pDevice, static_cast<UINT>(iTextureWidth), static_cast<UINT>(iTextureHeight), 1, 0,
                                 D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pTitleTexture)))
    {
        zmvoLog::Trace("ERROR - BuildTitleTexture - D3DXCreateTexture(%dx%d) failed!", iTextureWidth, iTextureHeight);
        m_pTitleTexture = nullptr;
        return 0;
    }
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    if (FAILED(m_pTitleTexture->GetLevelDesc(0, &desc)))
    {
        zmvoLog::Trace("ERROR - BuildTitleTexture - Could not get texture's level description !");
        return 0;
    }
    if (desc.Format != D3DFMT_A8R8G8B8)
    {
        zmvoLog::Trace("ERROR - BuildTitleTexture - Cannot handle texture's format ! Format = 0x%x",
                       static_cast<unsigned int>(desc.Format));
        return 0;
    }
    for (size_t k = 0; k < m_vItems.size(); k++)
    {
        m_iTitleCell = static_cast<int>(k);
        addTitleToTexture(&m_vItems[k]);
    }
    m_iTitleCell = static_cast<int>(m_vItems.size());
    return 1;
}

// JPEG has no alpha channel, so the transparent parts show up in the key colour. The paths are
// relative to the current directory, and a failed write is only traced.
void zmvoDesktop::SaveTextureToFile()
{
    if (D3DXSaveTextureToFileA(".\\IconTexture.jpg", D3DXIFF_JPG, m_pIconTexture, nullptr) != 0)
        zmvoLog::Trace("SaveTextureToFile - SaveTextureToFile(Icon) failed.");
    if (D3DXSaveTextureToFileA(".\\TitleTexture.jpg", D3DXIFF_JPG, m_pTitleTexture, nullptr) != 0)
        zmvoLog::Trace("SaveTextureToFile - SaveTextureToFile(Title) failed.");
}
