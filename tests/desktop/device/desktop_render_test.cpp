// The desktop's drawing on a real device: the atlas cursor, the title quads' texture coordinates, and whole
// pictures of a fixture desktop whose icons have settled, with a fallen icon and with the physics debug view.
#include "support/d3d9_fixture.h"
#include "support/desktop_world.h"
#include "support/fixture_desktop.h"

#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "engine/zmvoEngine.h"
#include "support/standard_screen.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

struct Quad
{
    zmvoDesktop::FloorVertex v[8];
};

Quad read_quad(zmvoDesktop& desktop)
{
    Quad q;
    void* data = nullptr;
    EXPECT_TRUE(SUCCEEDED(desktop.GetQuadBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY)));
    std::memcpy(&q, data, sizeof q);
    desktop.GetQuadBuffer()->Unlock();
    return q;
}

DesktopItem bare_item(const char* title)
{
    DesktopItem item;
    std::memset(&item, 0, sizeof item);
    std::strncpy(item.title, title, sizeof item.title - 1);
    item.rect = {0, 0, 75, 70};
    return item;
}

class DesktopRender : public zmvo_test::DesktopTest
{
  protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        zmvo_test::use_standard_screen();
    }
    void TearDown() override
    {
        desktop_.reset();
        window_.close();
        DesktopTest::TearDown();
    }

    // A desktop of n items without icons, its atlases built and its quad buffer made: the layout alone.
    zmvoDesktop& layout_of(size_t n)
    {
        EXPECT_TRUE(window_.open(64, 64));
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n");
        desktop_ = std::make_unique<zmvoDesktop>();
        desktop_->SetDevice(window_.device());
        for (size_t k = 0; k < n; ++k)
            desktop_->GetItems().push_back(bare_item(("Title " + std::to_string(k)).c_str()));
        desktop_->BuildIconTexture();
        desktop_->BuildTitleTexture();
        desktop_->CreateQuadBuffer();
        return *desktop_;
    }

    std::unique_ptr<zmvoDesktop> desktop_;
    zmvo_test::D3D9Window window_;
};

TEST_F(DesktopRender, TheAtlasCursorWalksTheCellsRowByRowAndWrapsToCellZero)
{
    zmvoDesktop& desktop = layout_of(130);
    ASSERT_EQ(desktop.GetNbCol(), 12);
    const float s = 1.0f / 12.0f;
    desktop.ResetAtlasCursor();
    DesktopItem item = bare_item("x");
    for (int k = 0; k < 144; ++k)
    {
        SCOPED_TRACE(k);
        desktop.SetIconTextureCoordinates(&item);
        const Quad q = read_quad(desktop);
        const float u = float(k % 12) * s, v = float(k / 12) * s;
        const float expected[4][2] = {{u, v}, {u + s, v}, {u, v + s}, {u + s, v + s}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(q.v[i].u, expected[i][0], 1e-6f);
            EXPECT_NEAR(q.v[i].v, expected[i][1], 1e-6f);
        }
        if (k == 12)
        {
            EXPECT_FLOAT_EQ(q.v[0].u, 0.0f);
            EXPECT_NEAR(q.v[0].v, s, 1e-6f);
        }
        // The icon quad's positions are never touched.
        EXPECT_FLOAT_EQ(q.v[0].x, -16.0f);
        EXPECT_FLOAT_EQ(q.v[3].z, -16.0f);
    }
    const Quad last = read_quad(desktop);
    EXPECT_NEAR(last.v[0].u, 11.0f / 12.0f, 1e-6f);
    EXPECT_NEAR(last.v[0].v, 11.0f / 12.0f, 1e-6f);
    EXPECT_FLOAT_EQ(desktop.GetCursorU(), 0.0f);
    EXPECT_FLOAT_EQ(desktop.GetCursorV(), 0.0f);
}

TEST_F(DesktopRender, ATitleIsReadCentredAndTopAlignedInItsCellWithTwoTexelsMoreOnTheLeft)
{
    zmvoDesktop& desktop = layout_of(130);
    const int n = desktop.GetNbCol(), cw = desktop.GetTitleCellWidth(), ch = desktop.GetTitleCellHeight();
    ASSERT_EQ(n, 12);
    ASSERT_GT(cw, 10);
    ASSERT_GT(ch, 4);
    struct Case
    {
        int cell, tw, th;
    };
    const Case cases[] = {{0, cw - 20, ch / 2}, {13, cw, ch}, {143, 7, 3}, {1, cw - 1, ch - 1}};
    DesktopItem item = bare_item("x");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        desktop.ResetAtlasCursor();
        for (int k = 0; k < c.cell; ++k)
            desktop.AdvanceAtlasCursor();
        item.titleWidth = c.tw;
        item.titleHeight = c.th;
        desktop.SetTitleTextureCoordinates(&item);
        const Quad q = read_quad(desktop);
        const float x0 = float((c.cell % n) * cw), y0 = float((c.cell / n) * ch);
        // In texels of the title atlas, from the cell's top-left corner.
        auto tx = [&](float u) { return u * float(n * cw) - x0; };
        auto ty = [&](float v) { return v * float(n * ch) - y0; };
        const float left = float(cw - c.tw) / 2 - 2, right = float(cw + c.tw) / 2 - 1;
        for (int i : {4, 6})
            EXPECT_NEAR(tx(q.v[i].u), left, 1e-3f);
        for (int i : {5, 7})
            EXPECT_NEAR(tx(q.v[i].u), right, 1e-3f);
        for (int i : {4, 5})
            EXPECT_NEAR(ty(q.v[i].v), 0.0f, 1e-3f);
        for (int i : {6, 7})
            EXPECT_NEAR(ty(q.v[i].v), float(c.th), 1e-3f);
        // The quad has the title's size, in the plane y = 0, its top at +z.
        const float hw = float(c.tw) / 2, hh = float(c.th) / 2;
        const float xz[4][2] = {{-hw, hh}, {hw, hh}, {-hw, -hh}, {hw, -hh}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(q.v[4 + i].x, xz[i][0]);
            EXPECT_FLOAT_EQ(q.v[4 + i].y, 0.0f);
            EXPECT_FLOAT_EQ(q.v[4 + i].z, xz[i][1]);
        }
    }
}

// The whole drawing over the one icon wrapper of the program, as the frame runs it: one scene per test process.
class DesktopScene : public zmvo_test::DesktopTest
{
  protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        zmvo_test::use_standard_screen();
        ASSERT_TRUE(window_.open(1024, 768));
    }
    void TearDown() override
    {
        window_.close();
        DesktopTest::TearDown();
    }

    void draw(zmvoDesktop& desktop, zmvoEngine* debug_of = nullptr)
    {
        IDirect3DDevice9* d = window_.device();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d->BeginScene();
        desktop.Render(false, 0.0f);
        if (debug_of)
            debug_of->RenderPhysicsDebug();
        d->EndScene();
        d->SetTexture(0, nullptr);
        window_.read();
    }
    // The screen pixel over world (x, z) on the desktop plane.
    static void screen_of(float x, float z, UINT* sx, UINT* sy)
    {
        *sx = UINT(512.0f + x);
        *sy = UINT(384.0f - z);
    }
    bool looks_like(UINT x, UINT y, zmvo_test::Rgb c)
    {
        return zmvo_test::near_rgb(window_.rgb(x, y), c, 40);
    }
    void save(const std::string& name)
    {
        window_.save_png(zmvo_test::picture_path(name));
    }

    zmvo_test::D3D9Window window_;
};

TEST_F(DesktopScene, SettledIconsShowTheirOwnPicturesAndAFallenIconLeavesOnlyItsTitle)
{
    make_desktop(12);
    zmvoDesktop desktop;
    ASSERT_EQ(desktop.Init(window_.device(), 2, false), 1);
    std::vector<DesktopItem>& items = desktop.GetItems();
    ASSERT_EQ(items.size(), 12u);
    zmvo_test::use_overview(window_.device());

    zmvo_test::DesktopWorld world(window_.device(), zmvo_test::DesktopWorld::Wrapper::Program);
    world.build(items);
    world.run_frames(150);
    ASSERT_EQ(swPhysicsIconWrapper->GetIcons().size(), 12u);
    draw(desktop);
    save("world-scene-settled.png");

    // Each icon is its own picture, the right way up and not mirrored: red top left, green top right, its own
    // colour below.
    for (size_t k = 0; k < items.size(); ++k)
    {
        SCOPED_TRACE(items[k].title);
        UINT x, y;
        screen_of(items[k].x, items[k].z, &x, &y);
        EXPECT_TRUE(looks_like(x - 8, y - 8, zmvo_test::kTopLeft));
        EXPECT_TRUE(looks_like(x + 8, y - 8, zmvo_test::kTopRight));
        EXPECT_TRUE(looks_like(x, y + 8, zmvo_test::bottom_of(k)));
    }
    // Between the first two icons lies the first title, and elsewhere the background colour.
    UINT bx, by;
    screen_of(0, 0, &bx, &by);
    EXPECT_TRUE(looks_like(bx, by, zmvo_test::kBackground));
    UINT tx, ty;
    screen_of(items[0].x, items[0].z - float(items[0].rect.bottom - items[0].rect.top) / 2, &tx, &ty);
    int title_pixels = 0;
    for (UINT y = ty - 8; y < ty + 8; ++y)
        for (UINT x = tx - 30; x < tx + 30; ++x)
            title_pixels += looks_like(x, y, zmvo_test::kBackground) ? 0 : 1;
    EXPECT_GT(title_pixels, 20);

    // Icon 1 goes over the edge: its body sinks below the world's floor and the wrapper takes it out of play.
    IconBody fallen = swPhysicsIconWrapper->GetIcons()[1];
    neV3 deep;
    fallen.body->SetPos(deep.Set(fallen.body->GetPos()[0], -250.0f, fallen.body->GetPos()[2]));
    swPhysicsIconWrapper->cleanupFallenIcons();
    ASSERT_EQ(swPhysicsIconWrapper->GetFallenIcons().size(), 1u);
    EXPECT_EQ(swPhysicsIconWrapper->GetFallenIcons()[0].iconID, items[1].ID);
    draw(desktop);
    save("world-scene-fallen.png");
    UINT x1, y1;
    screen_of(items[1].x, items[1].z, &x1, &y1);
    for (int dx : {-8, 8})
        EXPECT_TRUE(looks_like(x1 + UINT(dx), y1 - 8, zmvo_test::kBackground));
    EXPECT_TRUE(looks_like(x1, y1 + 8, zmvo_test::kBackground));
    // The icons after it keep their own cells.
    for (size_t k = 2; k < items.size(); ++k)
    {
        SCOPED_TRACE(items[k].title);
        UINT x, y;
        screen_of(items[k].x, items[k].z, &x, &y);
        EXPECT_TRUE(looks_like(x, y + 8, zmvo_test::bottom_of(k)));
    }
    // Its title is still drawn where its body lies.
    screen_of(items[1].x, items[1].z - float(items[1].rect.bottom - items[1].rect.top) / 2, &tx, &ty);
    title_pixels = 0;
    for (UINT y = ty - 8; y < ty + 8; ++y)
        for (UINT x = tx - 30; x < tx + 30; ++x)
            title_pixels += looks_like(x, y, zmvo_test::kBackground) ? 0 : 1;
    EXPECT_GT(title_pixels, 20);

    // The debug view: a see-through wire box around every body in play, none around the fallen icon. Compared
    // with the picture without it, over the upper half of each icon's surroundings (no title box reaches there).
    const std::vector<uint32_t> plain = window_.pixels();
    draw(desktop, &world.engine());
    save("world-scene-physics.png");
    auto changed_above = [&](const DesktopItem& item) {
        UINT x, y;
        screen_of(item.x, item.z, &x, &y);
        int changed = 0;
        for (int yy = std::max(0, int(y) - 28); yy < int(y) - 4; ++yy)
            for (int xx = std::max(0, int(x) - 28); xx < int(x) + 28; ++xx)
                changed += plain[size_t(yy) * 1024 + size_t(xx)] != window_.pixel(UINT(xx), UINT(yy)) ? 1 : 0;
        return changed;
    };
    for (size_t k : {size_t(0), size_t(2), size_t(11)})
    {
        SCOPED_TRACE(items[k].title);
        EXPECT_GT(changed_above(items[k]), 30);
    }
    EXPECT_EQ(changed_above(items[1]), 0);
    // The wire lines are the boxes' lit white at 0.6 over 0.6 of what lies behind: lighter than the background.
    int lighter = 0;
    for (UINT i = 0; i < 1024 * 768; ++i)
    {
        const zmvo_test::Rgb before = zmvo_test::rgb_of(plain[i]), after = zmvo_test::rgb_of(window_.pixels()[i]);
        if (after.r != before.r && after.b >= before.b && after.r > before.r)
            ++lighter;
    }
    EXPECT_GT(lighter, 200);
}

} // namespace
