// The captured desktop: its items, their icon and title atlases, the wallpaper or background colour, and the floor.
// zmvoDesktop.cpp holds the object, the capture and the sources; zmvoDesktopAtlases.cpp the colour key, the atlas
// layout and the drawing of icons and titles into their cells; zmvoDesktopFloor.cpp the quad buffer and the floor.
#pragma once

#include "desktop/DesktopItem.h"
#include "desktop/WallPaperInfo.h"
#include "shell/zmvoHolder.h"
#include <d3d9.h>
#include <d3dx9.h>
#include <tokamak.h>

#include <vector>

#include <windows.h>

class zmvoDesktop
{
  public:
    // Vertex of both buffers, FVF 0x152 (XYZ | NORMAL | DIFFUSE | TEX1), 36 bytes.
    struct FloorVertex
    {
        float x, y, z;
        float nx, ny, nz;
        D3DCOLOR diffuse;
        float u, v;
    };

    // Reads the background colour and the wallpaper settings; runs during static initialisation.
    zmvoDesktop();
    virtual ~zmvoDesktop();

    // Sets the desktop up on the device: wallpaper texture, colour key, capture, icon sources, atlases, quad buffer
    // and floor. 1 ready, 0 failed (the wallpaper cannot be loaded, or a vertex buffer cannot be made).
    int Init(IDirect3DDevice9* pDevice, int iDesktopDetail, bool bDemo);

    // The two atlases: 1 built, 0 failed; each item's icon is taken over and destroyed by the icon atlas.
    int BuildIconTexture();
    int BuildTitleTexture();
    // Writes both atlases as ".\IconTexture.jpg" and ".\TitleTexture.jpg" for looking at them.
    void SaveTextureToFile();
    IDirect3DTexture9* GetIconTexture() const
    {
        return m_pIconTexture;
    }
    IDirect3DTexture9* GetTitleTexture() const
    {
        return m_pTitleTexture;
    }
    IDirect3DTexture9* GetWallpaperTexture() const
    {
        return m_pWallpaperTexture;
    }
    IDirect3DVertexBuffer9* GetFloorBuffer() const
    {
        return m_pFloorBuffer;
    }
    int GetFloorVertexCount() const
    {
        return m_iFloorVertexCount;
    }
    const D3DMATERIAL9& GetFloorMaterial() const
    {
        return m_mtrlFloor;
    }

    // The eight-vertex quad buffer the icons and titles are drawn from (default pool).
    void CreateQuadBuffer();
    // A new triangle list of 6 x (columns - 1) x (rows - 1) vertices over W x H, textured as the wallpaper
    // settings say; the caller deletes it with delete[]. Sets sampler 0's address modes on the device.
    FloorVertex* BuildFloorGrid(int iColumns, int iRows, int& iVertexCount);
    // Grid points of the floor for a "Desktop detail": 7 x (detail + 1) rows, 1.6 times as many columns.
    static void FloorGridSize(int iDetail, int& iColumns, int& iRows)
    {
        iRows = 7 * (iDetail + 1);
        iColumns = static_cast<int>(static_cast<float>(iRows) * 1.6f);
    }
    // The first item with that identifier; an unknown one ends the process with exit code -1.
    DesktopItem* getDesktopItemInitalPositionByID(unsigned short ID);
    // The device Init was given; tests of the floor set it without the rest of Init.
    void SetDevice(IDirect3DDevice9* pDevice)
    {
        m_pDevice = pDevice;
    }
    void SetFloorSize(float fWidth, float fHeight)
    {
        m_fFloorWidth = fWidth;
        m_fFloorHeight = fHeight;
    }
    IDirect3DVertexBuffer9* GetQuadBuffer() const
    {
        return m_pQuadBuffer;
    }

    // Desktop capture from the shell's list view: 1 when the list view was found, 0 when not.
    int GetDesktopItems();
    std::vector<DesktopItem>& GetItems()
    {
        return m_vItems;
    }

    // Icon, wallpaper and colour sources.
    HRESULT GetDesktopIconDirectory(HKEY hRoot, const char* szKey, const char* szValue, char* szOut);
    int GetDesktopBackgroundColor(D3DCOLOR& dwColor);
    int GetDesktopWallpaper(WallPaperInfo& wpInfo);
    void ListSpecialIcons();
    int ListDesktopDirectories();
    int ListIconsInDir(const char* szDir);
    int RemoveItemsWithoutIcon();
    int DemoElementsOnDesktop();
    void SetItemFilenameAndIcon(const char* szPath, const char* szTitle, HICON hIcon);

    // The colour key of the atlases: the background colour as a bitmap of the display's depth holds it.
    int DetermineTransparentColor(int iBitsPerPixel, COLORREF* pColor);

    // Atlas layout: columns and rows of both atlases for the current item count, and the title cell size.
    static int ComputeNbCol(size_t iItemCount);
    void ComputeTitleCellSize();

    // Copies pictures into the current cell of their atlas (texels keyed to alpha 0) and move on one cell.
    void addIconToTexture(ICONINFO* pIconInfo);
    void addBitmapToTexture(HBITMAP hPicture);
    void addTitleToTexture(DesktopItem* pItem);
    void addBitmapToTitleTexture(HBITMAP hPicture);

    // Draws one item's title onto the key colour in a DIB section of the title cell's size, shortened to fit;
    // the DIB is the caller's to delete. NULL when no bitmap can be made.
    HBITMAP DrawTitleBitmap(DesktopItem* pItem);
    // Composes one icon centred on the key colour in an S x S bitmap of the icon's depth; the caller deletes it.
    HBITMAP ComposeIconBitmap(ICONINFO* pIconInfo);

    const float* GetTransparentColor() const
    {
        return m_fTransparentColor;
    }
    D3DCOLOR GetBackgroundColor() const
    {
        return m_dwBackgroundColor;
    }
    const WallPaperInfo& GetWallPaperInfo() const
    {
        return m_wpWallPaperInfo;
    }
    int GetNbCol() const
    {
        return NbCol;
    }
    int GetTitleCellWidth() const
    {
        return m_iTitleCellWidth;
    }
    int GetTitleCellHeight() const
    {
        return m_iTitleCellHeight;
    }

    // Drawing (zmvoDesktopRender.cpp): the floor, then every icon in play and every title at its body's pose.
    // "Display Physics" turns the floor into a wire frame; "Emissive" makes icons and titles glow. Leaves
    // counter-clockwise culling, solid fill and the alpha test off for the rest of the frame.
    void Render(bool bWireframe, float fEmissive);
    void RenderFloor();
    void RenderIcons();
    void RenderTitles();
    // Write the quad buffer for the atlas cursor's cell (and, for a title, the item's size), then move on a cell.
    void SetIconTextureCoordinates(DesktopItem* pItem);
    void SetTitleTextureCoordinates(DesktopItem* pItem);
    void AdvanceAtlasCursor();
    // The atlas cursor back to cell 0, as each pass begins.
    void ResetAtlasCursor()
    {
        m_fCursorU = 0.0f;
        m_fCursorV = 0.0f;
    }
    float GetCursorU() const
    {
        return m_fCursorU;
    }
    float GetCursorV() const
    {
        return m_fCursorV;
    }
    // The world matrix that puts a quad at a body's pose (physics positions scaled to world units).
    static void GetBodyWorldMatrix(D3DXMATRIX* pOut, neRigidBody* pBody);

  private:
    IDirect3DDevice9* m_pDevice;            // given to Init; not owned
    IDirect3DTexture9* m_pIconTexture;      // icon atlas; owned
    IDirect3DTexture9* m_pTitleTexture;     // title atlas; owned
    IDirect3DTexture9* m_pWallpaperTexture; // empty without a wallpaper; owned
    IDirect3DVertexBuffer9* m_pQuadBuffer;  // the eight-vertex icon and title quads; owned
    IDirect3DVertexBuffer9* m_pFloorBuffer; // the floor grid; owned
    int m_iFloorVertexCount;
    float m_fFloorWidth, m_fFloorHeight;
    float m_fCursorU, m_fCursorV;
    int NbCol;
    int m_iTitleCellWidth, m_iTitleCellHeight;
    D3DMATERIAL9 m_mtrlFloor;
    D3DCOLOR m_dwBackgroundColor; // 0xFFRRGGBB
    float m_fTransparentColor[4]; // background red, green, blue, 255; then the colour key
    WallPaperInfo m_wpWallPaperInfo;
    std::vector<DesktopItem> m_vItems;
    int m_iIconCell;  // the icon atlas's fill position
    int m_iTitleCell; // the title atlas's fill position
};

extern zmvoHolder<zmvoDesktop> swDesktop;

// A 32-bit DIB section of w x h pixels, rows bottom-up; its pixels in *ppBits.
HBITMAP CreateDirectBitmap(int iWidth, int iHeight, HDC hDC, void** ppBits);

// Measures the title in the cell and, while it is taller than the cell, cuts it at its last blank (three more
// characters dropped, "..." appended); sets the item's title size from the last measure.
void TruncateTitleIfHeightExtends(DesktopItem* pItem, HDC hDC, char* szTitle, RECT* pCell);
