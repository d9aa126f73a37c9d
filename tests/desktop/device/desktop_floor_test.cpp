// The floor grid and the quad buffer on a real device: vertex counts, texture coordinates for each wallpaper
// mapping, the sampler states they set, and the quads read back from their buffer.
#include "desktop/zmvoDesktop.h"
#include "support/d3d9_fixture.h"
#include "support/fifo_watchdog.h"
#include "support/fixture_desktop.h"
#include "support/standard_screen.h"

#include <algorithm>
#include <memory>

namespace
{

using zmvo_test::bmp_header;

// Each test here makes its own desktop through desktop_with, which puts the colours and wallpaper
// settings into the registry and hands over the device and a fixed floor size. The floor grids,
// quad buffer and sampler states that result are compared with values worked out from that size.
// The last test goes through Init instead, since it is about how a whole set-up takes a bad
// wallpaper. The desktops are locals of the test bodies, so they are gone before TearDown closes
// the window whose device they use.
class DesktopFloor : public zmvo_test::DesktopTest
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
        window_.close();
        DesktopTest::TearDown();
    }

    // The registry is written before the desktop is constructed, so whatever the desktop reads
    // from it, then or later, belongs to this case. Init is not called, which is why the device
    // and the floor size are set by hand; the expected coordinates in the tests rest on 1024 by
    // 768.
    std::unique_ptr<zmvoDesktop> desktop_with(const std::string& wallpaper, const char* tile, const char* style)
    {
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                     "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                     wallpaper + "\"\n\"TileWallpaper\"=\"" + tile + "\"\n\"WallpaperStyle\"=\"" + style + "\"\n");
        auto desktop = std::make_unique<zmvoDesktop>();
        desktop->SetDevice(window_.device());
        desktop->SetFloorSize(1024.0f, 768.0f);
        return desktop;
    }

    DWORD sampler(D3DSAMPLERSTATETYPE type)
    {
        // Starts from a value that no test expects, so a query that writes nothing fails the
        // comparison.
        DWORD value = 0xDEAD;
        window_.device()->GetSamplerState(0, type, &value);
        return value;
    }

    zmvo_test::D3D9Window window_;
};

} // namespace

TEST_F(DesktopFloor, DetailGivesTheGridSize)
{
    struct Case
    {
        int detail, rows, columns, vertices;
    };
    // Rows and columns count grid points, not cells. Detail 0 has 7 by 11 points, so 6 * 10 cells
    // of two triangles, 60 * 6 = 360 vertices; detail 2 gives 20 * 32 * 6 = 3840.
    const Case cases[] = {{0, 7, 11, 360}, {2, 21, 33, 3840}, {10, 77, 123, 55632}, {20, 147, 235, 204984}};
    auto desktop = desktop_with("", "0", "0");
    for (const Case& c : cases)
    {
        int columns = 0, rows = 0, count = -1;
        // Columns come before rows in this call and the next, the reverse of their order in Case.
        zmvoDesktop::FloorGridSize(c.detail, columns, rows);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(columns, c.columns);
        // The caller owns the returned array, so the unique_ptr takes it.
        std::unique_ptr<zmvoDesktop::FloorVertex[]> grid(desktop->BuildFloorGrid(columns, rows, count));
        EXPECT_EQ(count, c.vertices) << c.detail;
        // Without a wallpaper texture every vertex has the background colour and the fixed normal.
        EXPECT_EQ(grid[0].diffuse, 0xFF3A6EA5u);
        EXPECT_FLOAT_EQ(grid[count - 1].ny, 0.2f);
        // The last vertex is the far corner of the last cell.
        EXPECT_FLOAT_EQ(grid[count - 1].x, 1024.0f);
        EXPECT_FLOAT_EQ(grid[count - 1].z, 768.0f);
    }
}

TEST_F(DesktopFloor, TextureCoordinatesFollowTheWallpaperMapping)
{
    std::string centred = files_.write("centred.bmp", bmp_header(800, 600));
    std::string tile = files_.write("tile.bmp", bmp_header(256, 256));
    struct Case
    {
        const char* name;
        std::string path;
        const char* tiled;
        const char* style;
        float u_min, u_max, v_min, v_max;
        DWORD address;
    };
    // The ranges follow from picture and floor size. Centred, 800 texels on a floor of 1024 leave
    // 112 on each side, and 112 / 800 = 0.14 beyond 0 and 1; in height 84 / 600 gives the same.
    // Tiled, 1024 / 256 = 4 and 768 / 256 = 3 repeats. Stretched, the picture spans the floor
    // once.
    const Case cases[] = {
        {"centred", centred, "0", "0", -0.14f, 1.14f, -0.14f, 1.14f, D3DTADDRESS_BORDER},
        {"tiled", tile, "1", "0", 0.0f, 4.0f, 0.0f, 3.0f, D3DTADDRESS_WRAP},
        {"stretched", centred, "0", "2", 0.0f, 1.0f, 0.0f, 1.0f, D3DTADDRESS_CLAMP},
    };
    for (const Case& c : cases)
    {
        // The device outlives each case's desktop and keeps its states. Resetting them here means
        // that a border or wrap mode read below was set for this case and not left by the one
        // before.
        window_.device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        window_.device()->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        auto desktop = desktop_with(c.path, c.tiled, c.style);
        int count = 0;
        // 33 by 21 points is the grid of detail 2, with 32 by 20 cells.
        std::unique_ptr<zmvoDesktop::FloorVertex[]> grid(desktop->BuildFloorGrid(33, 21, count));
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (int i = 0; i < count; ++i)
        {
            u0 = std::min(u0, grid[i].u);
            u1 = std::max(u1, grid[i].u);
            v0 = std::min(v0, grid[i].v);
            v1 = std::max(v1, grid[i].v);
        }
        EXPECT_NEAR(u0, c.u_min, 1e-5f) << c.name;
        EXPECT_NEAR(u1, c.u_max, 1e-5f) << c.name;
        EXPECT_NEAR(v0, c.v_min, 1e-5f) << c.name;
        EXPECT_NEAR(v1, c.v_max, 1e-5f) << c.name;
        EXPECT_EQ(sampler(D3DSAMP_ADDRESSU), c.address) << c.name;
        EXPECT_EQ(sampler(D3DSAMP_ADDRESSV), c.address) << c.name;
        if (c.address == D3DTADDRESS_BORDER)
        {
            // The background 58 110 165 as alpha, red, green, blue. Border addressing shows this
            // colour where the coordinates leave 0 to 1, which is the margin around the centred
            // picture.
            EXPECT_EQ(sampler(D3DSAMP_BORDERCOLOR), 0xFF3A6EA5u);
        }
        // The first cell: two triangles over (0, 0)..(32, 36.57) of the floor, row 0 at z = 0.
        const float cell_w = 1024.0f / 32.0f, cell_h = 768.0f / 20.0f;
        // Both triangles share the diagonal from (0, cell_h) to (cell_w, 0) and wind the same way,
        // so culling treats them alike. A cell is 1024 / 32 = 32 wide and 768 / 20 = 38.4 deep.
        const float expected[6][2] = {{0, cell_h}, {0, 0}, {cell_w, 0}, {0, cell_h}, {cell_w, 0}, {cell_w, cell_h}};
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_FLOAT_EQ(grid[k].x, expected[k][0]) << c.name << " vertex " << k;
            EXPECT_FLOAT_EQ(grid[k].z, expected[k][1]) << c.name << " vertex " << k;
            EXPECT_FLOAT_EQ(grid[k].y, 0.0f);
        }
    }
}

TEST_F(DesktopFloor, QuadBufferHoldsTheIconAndTitleQuads)
{
    auto desktop = desktop_with("", "0", "0");
    desktop->CreateQuadBuffer();
    IDirect3DVertexBuffer9* quads = desktop->GetQuadBuffer();
    ASSERT_NE(quads, nullptr);
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(quads->Lock(0, 0, &data, 0)));
    const auto* v = static_cast<const zmvoDesktop::FloorVertex*>(data);
    // Each row is x, z, u, v, in the order top left, top right, bottom left, bottom right, with
    // the top at +z where v is 0. The first four vertices are the 32 by 32 icon quad; the last
    // four are a 2 by 2 title quad, which SetTitleTextureCoordinates resizes to each title.
    const float expected[8][4] = {{-16, 16, 0, 0}, {16, 16, 1, 0}, {-16, -16, 0, 1}, {16, -16, 1, 1},
                                  {-1, 1, 0, 0},   {1, 1, 1, 0},   {-1, -1, 0, 1},   {1, -1, 1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].z, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v[i].nx, expected[i][3]) << i; // the normal is (v, u, 0)
        EXPECT_FLOAT_EQ(v[i].ny, expected[i][2]) << i;
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    }
    quads->Unlock();
}

// A wallpaper that cannot be loaded (moved away, cut short, garbage, a header claiming an absurd size, a folder or a
// FIFO where the picture belongs) leaves the desktop in its background colour, as Windows shows a desktop whose
// wallpaper is gone: Init still succeeds, with no wallpaper texture, the floor lit and coloured by the background.
TEST_F(DesktopFloor, AWallpaperThatCannotBeLoadedLeavesTheBackgroundColourFloor)
{
    std::string small = bmp_header(4, 4);
    // 54 is the 14-byte file header plus the 40-byte info header.
    small[10] = 54;                        // the pixels follow the headers
    small[28] = 24;                        // 24 bits per pixel
    std::string pixels(4 * 4 * 3, '\x7F'); // rows of 12 bytes, already aligned
    const std::string readable = files_.write("readable.bmp", small + pixels);
    // At 24 bits this header claims 30000 * 30000 * 3 = 2.7 billion bytes of pixels, while 48
    // follow it.
    std::string absurd = bmp_header(30000, 30000);
    absurd[10] = 54;
    absurd[28] = 24;
    const std::string fifo = files_.file("pipe.bmp");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    // Opening a FIFO for reading blocks until a writer comes, so a load that simply opened it
    // would hang the test. The watchdog is in place before the first desktop is set up.
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    struct Case
    {
        const char* name;
        std::string path;
        const char* style;
        bool loads;
    };
    // The readable picture is the control: it shows that the other cases fail because of their
    // files and not because of the set-up. The short file keeps 20 of its 48 pixel bytes, less
    // than two rows.
    const Case cases[] = {
        {"readable", readable, "0", true},
        {"moved away", files_.file("moved.bmp"), "2", false},
        {"cut short", files_.write("short.bmp", small + pixels.substr(0, 20)), "0", false},
        {"garbage", files_.write("garbage.bmp", std::string(300, '\x5A')), "2", false},
        {"absurd size", files_.write("absurd.bmp", absurd + pixels), "0", false},
        {"a folder", files_.folder("folder.bmp"), "2", false},
        {"a FIFO", fifo, "2", false},
    };
    for (const Case& c : cases)
    {
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"255 0 51\"\n"
                     "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                     c.path + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"" + c.style + "\"\n");
        zmvoDesktop desktop;
        ASSERT_EQ(desktop.Init(window_.device(), 0, true), 1) << c.name;
        EXPECT_EQ(desktop.GetWallpaperTexture() != nullptr, c.loads) << c.name;
        EXPECT_EQ(desktop.GetWallPaperInfo().noBitmap, c.loads ? 0 : 1) << c.name;
        // White with a wallpaper; the background colour 255 0 51 without one.
        EXPECT_NEAR(desktop.GetFloorMaterial().Ambient.g, c.loads ? 1.0f : 0.0f, 1e-6f) << c.name;
        // Red is 1.0 with or without a wallpaper, so green and blue tell the two apart; 51 / 255 =
        // 0.2.
        EXPECT_NEAR(desktop.GetFloorMaterial().Ambient.b, c.loads ? 1.0f : 0.2f, 1e-6f) << c.name;
        void* data = nullptr;
        ASSERT_TRUE(SUCCEEDED(desktop.GetFloorBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY))) << c.name;
        const auto* vertices = static_cast<const zmvoDesktop::FloorVertex*>(data);
        // The vertices must agree with the material: 0xFFFF0033 is opaque 255 0 51.
        EXPECT_EQ(vertices[0].diffuse, c.loads ? 0xFFFFFFFFu : 0xFFFF0033u) << c.name;
        desktop.GetFloorBuffer()->Unlock();
    }
    EXPECT_FALSE(watchdog.fired()) << "the wallpaper's FIFO was waited on";
}
