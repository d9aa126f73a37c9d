// The icon and title atlases and the desktop's whole set-up on a real device, read back as texels.
#include "desktop/zmvoDesktop.h"
#include "support/d3d9_fixture.h"
#include "support/fixture_desktop.h"
#include "support/pixels.h"
#include "support/standard_screen.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class DesktopAtlasOnDevice : public zmvo_test::DesktopTest
{
  protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        zmvo_test::use_standard_screen();
        ASSERT_TRUE(window_.open(64, 64));
    }
    void TearDown() override
    {
        desktop_.reset();
        window_.close();
        DesktopTest::TearDown();
    }

    // A desktop of n text files, captured and given their icons, with the colour key set.
    zmvoDesktop& desktop_of(int n)
    {
        for (int i = 0; i < n; ++i)
            FixtureDesktop::desktop_.write("file " + std::to_string(100 + i) + ".txt", "x");
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n" +
                     desktop_folder_value());
        desktop_ = std::make_unique<zmvoDesktop>();
        desktop_->SetDevice(window_.device());
        COLORREF colour = RGB(58, 110, 165);
        desktop_->DetermineTransparentColor(32, &colour);
        desktop_->GetDesktopItems();
        desktop_->ListDesktopDirectories();
        desktop_->RemoveItemsWithoutIcon();
        return *desktop_;
    }

    struct Texels
    {
        std::vector<uint32_t> argb;
        UINT width = 0, height = 0;
        uint32_t at(UINT x, UINT y) const
        {
            return argb[size_t(y) * width + x];
        }
    };

    static Texels read(IDirect3DTexture9* texture)
    {
        Texels t;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        t.width = desc.Width;
        t.height = desc.Height;
        D3DLOCKED_RECT locked{};
        EXPECT_TRUE(SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
            {
                uint32_t v;
                std::memcpy(&v, static_cast<const char*>(locked.pBits) + size_t(y) * locked.Pitch + x * 4, 4);
                t.argb.push_back(v);
            }
        texture->UnlockRect(0);
        return t;
    }

    // Opaque and keyed (alpha 0, key colour) texels of one cell.
    static void count_cell(const Texels& t, UINT x0, UINT y0, UINT w, UINT h, int* opaque, int* keyed)
    {
        *opaque = *keyed = 0;
        for (UINT y = y0; y < y0 + h; ++y)
            for (UINT x = x0; x < x0 + w; ++x)
            {
                uint32_t v = t.at(x, y);
                if ((v >> 24) == 0xFF)
                    ++*opaque;
                else if (v == 0x003A6EA5)
                    ++*keyed;
            }
    }

    zmvo_test::D3D9Window window_;
    std::unique_ptr<zmvoDesktop> desktop_;
};

} // namespace

TEST_F(DesktopAtlasOnDevice, IconCellsFollowTheItemOrderAndKeyTheBackgroundToAlphaZero)
{
    zmvoDesktop& desktop = desktop_of(10);
    ASSERT_EQ(desktop.GetItems().size(), 10u);
    // An item whose icon handle went stale keeps its cell empty; the next one still has its own.
    HICON stale = desktop.GetItems()[3].icon;
    DestroyIcon(stale);
    ASSERT_EQ(desktop.BuildIconTexture(), 1);
    EXPECT_EQ(desktop.GetNbCol(), 4);
    Texels t = read(desktop.GetIconTexture());
    EXPECT_EQ(t.width, 128u);
    EXPECT_EQ(t.height, 128u);
    for (int k = 0; k < 10; ++k)
    {
        int opaque = 0, keyed = 0;
        count_cell(t, UINT(k % 4) * 32, UINT(k / 4) * 32, 32, 32, &opaque, &keyed);
        if (k == 3)
        {
            EXPECT_EQ(opaque, 0) << k;
            EXPECT_EQ(keyed, 0) << k;
            EXPECT_EQ(desktop.GetItems()[3].icon, stale); // kept: the desktop tries again at exit
            continue;
        }
        EXPECT_GT(opaque, 100) << "cell " << k;
        EXPECT_GT(keyed, 50) << "cell " << k;
        EXPECT_EQ(opaque + keyed, 32 * 32) << "cell " << k;
        EXPECT_EQ(desktop.GetItems()[size_t(k)].icon, nullptr) << k;
    }
    // Item 9: column 1 of row 2, at texels (32, 64).
    int opaque = 0, keyed = 0;
    count_cell(t, 32, 64, 32, 32, &opaque, &keyed);
    EXPECT_GT(opaque, 100);
    count_cell(t, 64, 64, 32, 32, &opaque, &keyed); // cells past the last item stay as made
    EXPECT_EQ(opaque, 0);
    desktop.GetItems()[3].icon = nullptr;
}

TEST_F(DesktopAtlasOnDevice, TitleCellsHoldWhiteTitlesOnTransparentKey)
{
    zmvoDesktop& desktop = desktop_of(3);
    ASSERT_EQ(desktop.BuildTitleTexture(), 1);
    const int cw = desktop.GetTitleCellWidth(), ch = desktop.GetTitleCellHeight();
    EXPECT_EQ(cw % 2, 0);
    EXPECT_EQ(ch % 2, 0);
    Texels t = read(desktop.GetTitleTexture());
    EXPECT_EQ(t.width, UINT(2 * cw));
    EXPECT_EQ(t.height, UINT(2 * ch));
    for (int k = 0; k < 3; ++k)
    {
        // Opaque texels are the key blended towards white by the glyphs' coverage (white where a glyph covers a
        // texel whole); how many of each depends on the face and size of the desktop's font setting.
        int white = 0, strong = 0, off_blend = 0, opaque = 0, keyed = 0;
        UINT x0 = UINT(k % 2 * cw), y0 = UINT(k / 2 * ch);
        count_cell(t, x0, y0, UINT(cw), UINT(ch), &opaque, &keyed);
        for (UINT y = y0; y < y0 + UINT(ch); ++y)
            for (UINT x = x0; x < x0 + UINT(cw); ++x)
            {
                const uint32_t p = t.at(x, y);
                if (p >> 24 == 0)
                    continue;
                white += p == 0xFFFFFFFF;
                const int weight = zmvo_test::blend_weight(zmvo_test::rgb_of(p), {58, 110, 165}, {255, 255, 255});
                off_blend += weight < 0;
                strong += weight >= 128;
            }
        EXPECT_EQ(off_blend, 0) << k;
        EXPECT_GT(white, 0) << k;
        EXPECT_GT(strong, 10) << k;
        EXPECT_GT(keyed, cw * ch / 2) << k;
        EXPECT_EQ(opaque + keyed, cw * ch) << k;
        EXPECT_GT(desktop.GetItems()[size_t(k)].titleWidth, 0);
        EXPECT_LE(desktop.GetItems()[size_t(k)].titleWidth, cw);
    }
    // The diagnostic images go to the current folder.
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(files_.path().c_str()), 0);
    ASSERT_EQ(desktop.BuildIconTexture(), 1);
    desktop.SaveTextureToFile();
    struct stat st;
    EXPECT_EQ(stat("IconTexture.jpg", &st), 0);
    EXPECT_EQ(stat("TitleTexture.jpg", &st), 0);
    EXPECT_EQ(chdir(old_cwd), 0);
}

TEST_F(DesktopAtlasOnDevice, InitSetsUpTheSampleDesktopAndAMissingWallpaperLeavesTheBackgroundColour)
{
    // The sample desktop as the build puts it together, with the wallpaper it makes.
    const char* build = std::getenv("ZMVO_BINARY_DIR");
    ASSERT_NE(build, nullptr);
    std::string share = std::string(build) + "/share";
    setenv("ZMVO_SHARE", share.c_str(), 1);
    setenv("PLATFORM_REGISTRY", (share + "/registry.reg").c_str(), 1);
    platform::win32::registry::reload();
    platform::win32::listview::reload_desktop_model();
    desktop_ = std::make_unique<zmvoDesktop>();
    ASSERT_EQ(desktop_->Init(window_.device(), 2, false), 1);
    EXPECT_NE(desktop_->GetWallpaperTexture(), nullptr);
    EXPECT_NE(desktop_->GetIconTexture(), nullptr);
    EXPECT_NE(desktop_->GetTitleTexture(), nullptr);
    EXPECT_NE(desktop_->GetQuadBuffer(), nullptr);
    EXPECT_NE(desktop_->GetFloorBuffer(), nullptr);
    EXPECT_EQ(desktop_->GetFloorVertexCount(), 3840);
    EXPECT_GE(desktop_->GetItems().size(), 12u);
    for (const DesktopItem& item : desktop_->GetItems())
        EXPECT_EQ(item.icon, nullptr) << item.title; // every icon went into the atlas
    // The floor material stays white with a wallpaper.
    EXPECT_FLOAT_EQ(desktop_->GetFloorMaterial().Ambient.r, 1.0f);
    unsetenv("ZMVO_SHARE");

    // Without a wallpaper: the floor's ambient is the background colour.
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"255 0 51\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"\"\n\"TileWallpaper\"=\"0\"\n"
                 "\"WallpaperStyle\"=\"0\"\n");
    desktop_ = std::make_unique<zmvoDesktop>();
    ASSERT_EQ(desktop_->Init(window_.device(), 0, true), 1);
    EXPECT_EQ(desktop_->GetWallpaperTexture(), nullptr);
    EXPECT_NEAR(desktop_->GetFloorMaterial().Ambient.r, 1.0f, 1e-6f);
    EXPECT_NEAR(desktop_->GetFloorMaterial().Ambient.b, 0.2f, 1e-6f);
    EXPECT_EQ(desktop_->GetFloorVertexCount(), 360);

    // A wallpaper path whose file does not exist leaves the desktop without a wallpaper, in its background colour.
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"255 0 51\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                 files_.path() + "\\\\missing.bmp\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"2\"\n");
    desktop_ = std::make_unique<zmvoDesktop>();
    EXPECT_EQ(desktop_->Init(window_.device(), 2, false), 1);
    EXPECT_EQ(desktop_->GetWallpaperTexture(), nullptr);
    EXPECT_NEAR(desktop_->GetFloorMaterial().Ambient.b, 0.2f, 1e-6f);
}
