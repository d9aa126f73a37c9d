// Sheets of the characters drawn through the program's own draw path (the skinning effect, the lantern's fixed
// function, the sprite), written as PNG files under the build's assets/sheets/ for looking at: each character at
// frames of every motion, from its right side and from above, as the scene sizes, attaches and lights it. Each
// picture must stand the right way up and show its texture; the helmet must sit on the head and the lantern
// hang from the hand.
#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "support/character_scene.h"
#include "support/d3d9_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>

using namespace zmvo_test;

namespace
{

const UINT kCell = 160;
const UINT kColumns = 8, kRows = 8;
const D3DCOLOR kBackdrop = 0xFF2A3A4A;
// The sizes the scene gives the characters on a screen of this many lines.
const float kScreenHeight = 768.0f;

using Motions = std::vector<std::pair<std::string, std::vector<float>>>;

// One character as a sheet shows it: what poses it at a frame, what draws it, and the world sphere to frame.
struct Figure
{
    std::function<void(float)> pose;
    std::function<void()> draw;
    D3DXVECTOR3 centre;
    float radius;
};

bool is_backdrop(uint32_t pixel)
{
    return (pixel & 0xFFFFFF) == (kBackdrop & 0xFFFFFF);
}

class ModelSheets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        manifest = load_manifest();
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
        ASSERT_TRUE(window.open(256, 256, D3DCREATE_HARDWARE_VERTEXPROCESSING, kColumns * kCell, kRows * kCell));
        device = window.device();
        cast = std::make_unique<CharacterCast>(device, kScreenHeight);
        ASSERT_TRUE(cast->ok()) << "a prototype lacks its texture or effect";
        zib = *cast->zib;
        helmet = *cast->helmet;
        mavo = *cast->mavo;
        lantern = *cast->lantern;

        // The scene's state when the characters draw: daylight ambient, counter-clockwise culling, the icons'
        // material (ambient and emissive) for the lantern's fixed function, no device light.
        device->SetRenderState(D3DRS_AMBIENT, 0xFF7F7F7F);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        D3DMATERIAL9 icons{};
        icons.Diffuse = icons.Ambient = {1, 1, 1, 1};
        icons.Emissive = {0.4f, 0.4f, 0.4f, 1};
        device->SetMaterial(&icons);
        const std::string dir = asset_dir() + "/sheets";
        mkdir(dir.c_str(), 0755);
        folder = dir + "/";
    }

    void TearDown() override
    {
        cast.reset();
        window.close();
    }

    const Motions& motions_of(const std::string& model)
    {
        return manifest.models[model].motions;
    }

    // The camera for a cell: from the figure's right side, or from above with its front towards the top of the
    // cell. It aims a little below (behind) the centre, so that a picture upside down would not cover the same
    // rows.
    void use_camera(bool above, const Figure& figure)
    {
        const float r = figure.radius;
        const D3DXVECTOR3 at = figure.centre + (above ? D3DXVECTOR3(0, 0, -0.15f * r) : D3DXVECTOR3(0, -0.15f * r, 0));
        const D3DXVECTOR3 eye = at + (above ? D3DXVECTOR3(0, 2.1f * r, 0) : D3DXVECTOR3(2.1f * r, 0, 0));
        const D3DXVECTOR3 up = above ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 1.0f, 20.0f * r);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Cell (column, row) cleared and its camera set.
    void frame_cell(UINT column, UINT row, bool above, const Figure& figure)
    {
        D3DVIEWPORT9 vp{column * kCell, row * kCell, kCell, kCell, 0.0f, 1.0f};
        device->SetViewport(&vp);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackdrop, 1.0f, 0);
        use_camera(above, figure);
    }

    // The studio light every figure gets: in front, above and on the camera's side of the figure.
    static D3DXVECTOR3 key_light(const D3DXVECTOR3& centre, float r)
    {
        return centre + D3DXVECTOR3(1.1f * r, 1.3f * r, 0.9f * r);
    }

    // Draws a figure at every frame of every motion: two rows a motion (side, above), a column a frame.
    void draw_sheet(const Figure& figure, const Motions& motions)
    {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        for (size_t m = 0; m < motions.size() && 2 * m + 1 < kRows; ++m)
            for (size_t f = 0; f < motions[m].second.size() && f < kColumns; ++f)
            {
                figure.pose(motions[m].second[f]);
                for (UINT above = 0; above < 2; ++above)
                {
                    frame_cell(UINT(f), UINT(2 * m + above), above != 0, figure);
                    figure.draw();
                }
            }
        device->EndScene();
        window.read();
    }

    // The used part of the back buffer as a PNG.
    bool save(const std::string& name, UINT columns, UINT rows)
    {
        std::vector<uint32_t> part;
        for (UINT y = 0; y < rows * kCell; ++y)
            for (UINT x = 0; x < columns * kCell; ++x)
                part.push_back(window.pixel(x, y));
        return save_png(folder + name, part, columns * kCell, rows * kCell);
    }

    // First and last rows of cell (column, row) that show something, -1 for none.
    std::pair<int, int> drawn_rows(UINT column, UINT row) const
    {
        int first = -1, last = -1;
        for (UINT y = 0; y < kCell; ++y)
            for (UINT x = 0; x < kCell; ++x)
                if (!is_backdrop(window.pixel(column * kCell + x, row * kCell + y)))
                {
                    if (first < 0)
                        first = int(y);
                    last = int(y);
                    break;
                }
        return {first, last};
    }

    // Where a world point lands in a cell, with the view and projection on the device.
    D3DXVECTOR2 cell_point(const D3DXVECTOR3& p) const
    {
        D3DXMATRIX view, projection;
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        const D3DXMATRIX both = view * projection;
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &both);
        return D3DXVECTOR2((ndc.x + 1.0f) * 0.5f * kCell, (1.0f - ndc.y) * 0.5f * kCell);
    }

    // The rows a mesh's processor-skinned vertices span in the current cell, drawn with `world`.
    std::pair<float, float> vertex_rows(const zmvoSkinnedMesh& mesh, const D3DXMATRIX& world) const
    {
        float lowest = 1e9f, highest = -1e9f;
        for (const MeshVertex& v : mesh.m_vAnimatedVertices)
        {
            D3DXVECTOR3 p;
            const D3DXVECTOR3 model(v.x, v.y, v.z);
            D3DXVec3TransformCoord(&p, &model, &world);
            const float y = cell_point(p).y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        return {lowest, highest};
    }

    // Colours of a cell's figure, 8 levels a channel, that are not greys: a textured character shows several.
    size_t coloured_buckets(UINT column, UINT row) const
    {
        std::set<uint32_t> buckets;
        for (UINT y = 0; y < kCell; ++y)
            for (UINT x = 0; x < kCell; ++x)
            {
                const uint32_t p = window.pixel(column * kCell + x, row * kCell + y);
                if (is_backdrop(p))
                    continue;
                const Rgb c = rgb_of(p);
                if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40)
                    buckets.insert(uint32_t(c.r >> 5) << 6 | uint32_t(c.g >> 5) << 3 | uint32_t(c.b >> 5));
            }
        return buckets.size();
    }

    // Pixels of cell (0, 0) that differ between two read-backs, and their centroid.
    static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, UINT width,
                            D3DXVECTOR2& centroid)
    {
        size_t n = 0;
        centroid = D3DXVECTOR2(0, 0);
        for (UINT y = 0; y < kCell; ++y)
            for (UINT x = 0; x < kCell; ++x)
                if (a[size_t(y) * width + x] != b[size_t(y) * width + x])
                {
                    centroid += D3DXVECTOR2(float(x), float(y));
                    ++n;
                }
        if (n)
            centroid /= float(n);
        return n;
    }

    // A Zib; a lamp carrier is also lit by its lamp, and wears its helmet unless `bare_headed`.
    Figure zib_figure(bool carrier, bool bare_headed = false)
    {
        const D3DXMATRIX world = standing_world(cast->zib_scale, D3DXVECTOR3(0, 0, 0), 0);
        const float r = 1.15f * kScreenHeight / 28.0f;
        const D3DXVECTOR3 centre(0, r, 0);
        return Figure{[this](float frame) { zib.SetAnimationFrame(frame, true); },
                      [this, world, centre, r, carrier, bare_headed] {
                          std::vector<D3DXVECTOR3> lights = {key_light(centre, r)};
                          if (carrier)
                              lights.push_back(lamp_light(zib, world));
                          draw_character(device, zib, world, kZibAmbient, lights);
                          if (carrier && !bare_headed)
                              draw_character(device, helmet, helmet_world(zib, world, cast->helmet_scale),
                                             kHelmetAmbient, {helmet_light(zib, world)});
                      },
                      centre, r};
    }

    Figure mavo_figure(bool with_lantern)
    {
        const D3DXMATRIX world = standing_world(cast->mavo_scale, D3DXVECTOR3(0, 0, 0), 0);
        const float r = 1.1f * kScreenHeight / 9.0f;
        const D3DXVECTOR3 centre(0, 0.9f * r, 0);
        return Figure{[this](float frame) { mavo.SetAnimationFrame(frame, true); },
                      [this, world, centre, r, with_lantern] {
                          draw_character(
                              device, mavo, world, kMavoAmbient,
                              {key_light(centre, r), mavo_head_light(mavo, world), mavo_lantern_light(mavo, world)});
                          if (with_lantern)
                              draw_character(device, lantern, lantern_world(mavo, world), 1.0f, {});
                      },
                      centre, r};
    }

    Manifest manifest;
    D3D9Window window;
    IDirect3DDevice9* device = nullptr;
    std::unique_ptr<CharacterCast> cast;
    zmvoSkinnedMesh zib, helmet, mavo, lantern; // the characters' copies
    std::string folder;
};

} // namespace

// The Zib and Mavo: every cell the right way up (its drawn rows span its projected vertices), textured.
TEST_F(ModelSheets, TheCharactersStandTheRightWayUpTexturedAtEveryFrame)
{
    const struct
    {
        const char* model;
        const char* file;
        bool zib;
    } sheets[] = {{"Zib_05.ms3d", "Zib_05.png", true}, {"Mavo_06.ms3d", "Mavo_06.png", false}};
    for (const auto& sheet : sheets)
    {
        SCOPED_TRACE(sheet.model);
        const Motions& motions = motions_of(sheet.model);
        ASSERT_FALSE(motions.empty()) << "the manifest lists the frames of each motion";
        const Figure figure = sheet.zib ? zib_figure(false) : mavo_figure(true);
        zmvoSkinnedMesh& mesh = sheet.zib ? zib : mavo;
        const D3DXMATRIX world =
            standing_world(sheet.zib ? cast->zib_scale : cast->mavo_scale, D3DXVECTOR3(0, 0, 0), 0);
        draw_sheet(figure, motions);
        EXPECT_TRUE(save(sheet.file, kColumns, UINT(2 * motions.size())));

        for (size_t m = 0; m < motions.size(); ++m)
            for (size_t f = 0; f < motions[m].second.size() && f < kColumns; ++f)
            {
                figure.pose(motions[m].second[f]);
                for (UINT above = 0; above < 2; ++above)
                {
                    SCOPED_TRACE(::testing::Message() << motions[m].first << " frame " << motions[m].second[f]
                                                      << (above ? " from above" : " from the side"));
                    const UINT column = UINT(f), row = UINT(2 * m + above);
                    use_camera(above != 0, figure); // to project the vertices as they were drawn
                    const std::pair<int, int> rows = drawn_rows(column, row);
                    const std::pair<float, float> expected = vertex_rows(mesh, world);
                    ASSERT_GE(rows.first, 0) << "nothing drawn";
                    // Mavo's lantern hangs below his hand and may reach out in front of him: his side view's top
                    // row is his own, and every row of the Zib's pictures.
                    if (sheet.zib || !above)
                    {
                        EXPECT_NEAR(rows.first, std::max(0.0f, expected.first), 2.0f) << "the top of the figure";
                    }
                    if (sheet.zib)
                    {
                        EXPECT_NEAR(rows.second, std::min(float(kCell - 1), expected.second), 2.0f);
                    }
                    EXPECT_GE(coloured_buckets(column, row), 3u) << "the texture's colours";
                }
            }
    }
}

// A lamp carrier's helmet sits on its head, and Mavo's lantern hangs from his right hand, in every frame: what
// each adds to the picture lies around where the scene places it.
TEST_F(ModelSheets, TheHelmetSitsOnTheHeadAndTheLanternHangsFromTheHand)
{
    const Motions& zib_motions = motions_of("Zib_05.ms3d");
    draw_sheet(zib_figure(true), zib_motions);
    EXPECT_TRUE(save("lamp_carrier.png", kColumns, UINT(2 * zib_motions.size())));

    const struct
    {
        const char* model;
        bool zib;
    } attachments[] = {{"Zib_05.ms3d", true}, {"Mavo_06.ms3d", false}};
    for (const auto& a : attachments)
    {
        SCOPED_TRACE(a.zib ? "the helmet" : "the lantern");
        const Figure bare = a.zib ? zib_figure(true, true) : mavo_figure(false);
        const Figure dressed = a.zib ? zib_figure(true) : mavo_figure(true);
        const D3DXMATRIX world = a.zib ? standing_world(cast->zib_scale, D3DXVECTOR3(0, 0, 0), 0)
                                       : standing_world(cast->mavo_scale, D3DXVECTOR3(0, 0, 0), 0);
        for (const auto& motion : motions_of(a.model))
            for (float frame : motion.second)
            {
                SCOPED_TRACE(::testing::Message() << motion.first << " frame " << frame);
                bare.pose(frame);
                std::vector<uint32_t> without, with;
                for (const Figure* figure : {&bare, &dressed})
                {
                    device->BeginScene();
                    frame_cell(0, 0, false, *figure);
                    figure->draw();
                    device->EndScene();
                    window.read();
                    (figure == &bare ? without : with) = window.pixels();
                }
                D3DXVECTOR2 centroid;
                const size_t added = differing(without, with, window.width(), centroid);
                // The helmet: its dome, a third of its radius above the rim at (34, 0, 0) of the head joint, about
                // 24 pixels across here. The lantern: half-way down, 18 world units below the hand, about 27
                // pixels tall here.
                const D3DXVECTOR3 expected =
                    a.zib ? on_joint(zib, 6, D3DXVECTOR3(46, 0, 0), world)
                          : on_joint(mavo, 20, D3DXVECTOR3(0, 0, 0), world) - D3DXVECTOR3(0, 18, 0);
                const float tolerance = a.zib ? 14.0f : 12.0f;
                const D3DXVECTOR2 at = cell_point(expected);
                const D3DXVECTOR2 apart = centroid - at;
                EXPECT_GT(added, 80u) << "the attachment shows";
                EXPECT_LT(D3DXVec2Length(&apart), tolerance)
                    << "added around (" << at.x << ", " << at.y << "), found around (" << centroid.x << ", "
                    << centroid.y << ")";
                if (a.zib)
                {
                    EXPECT_LT(centroid.y, cell_point(on_joint(zib, 6, D3DXVECTOR3(0, 0, 0), world)).y)
                        << "above the base of the skull";
                }
            }
    }
}

// The helmet and the lantern on their own, and the credits picture as the sprite shows it.
TEST_F(ModelSheets, ThePropsAndTheCreditsPicture)
{
    // The helmet at the size it has on a carrier (its own scale times the carrier's), rim centre at the origin.
    const float h = cast->helmet_scale * cast->zib_scale;
    D3DXMATRIX helmet_alone;
    D3DXMatrixScaling(&helmet_alone, h, h, h);
    const float helmet_r = 1.2f * kScreenHeight / 22.0f * cast->zib_scale;
    const Figure helmet_figure{[this](float frame) { helmet.SetAnimationFrame(frame, false); },
                               [this, helmet_alone, helmet_r] {
                                   draw_character(device, helmet, helmet_alone, kHelmetAmbient,
                                                  {key_light(D3DXVECTOR3(0, 0, 0), helmet_r)});
                               },
                               D3DXVECTOR3(0, 0.3f * helmet_r, 0), helmet_r};
    D3DXMATRIX lantern_alone;
    {
        D3DXMATRIX r, s;
        D3DXMatrixRotationX(&r, -3.14159265f / 2);
        D3DXMatrixScaling(&s, 70, 60, 70);
        lantern_alone = r * s;
    }
    const Figure lantern_figure{[](float) {},
                                [this, lantern_alone] { draw_character(device, lantern, lantern_alone, 1.0f, {}); },
                                D3DXVECTOR3(0, 20, 0), 30};
    for (const auto& prop :
         {std::make_pair(&helmet_figure, "zib-helmet.png"), std::make_pair(&lantern_figure, "lantern.png")})
    {
        SCOPED_TRACE(prop.second);
        draw_sheet(*prop.first, {{"still", {0}}});
        EXPECT_TRUE(save(prop.second, 1, 2));
        for (UINT row = 0; row < 2; ++row)
        {
            EXPECT_GE(drawn_rows(0, row).first, 0) << "drawn";
            EXPECT_GE(coloured_buckets(0, row), 2u) << "textured";
        }
    }

    // The credits picture from Mavo's archive, loaded at its own size with opaque black transparent, and drawn by
    // the sprite as the overlay draws it.
    std::vector<unsigned char> bytes(2000000);
    unsigned long length = static_cast<unsigned long>(bytes.size());
    ASSERT_TRUE(cast->mavo->m_pModel->ExtractFile("copyright_256x128.bmp", bytes.data(), &length));
    IDirect3DTexture9* picture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(length), 256, 128, 1, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0xFF000000,
                                                  nullptr, nullptr, &picture),
              D3D_OK);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    D3DVIEWPORT9 whole{0, 0, kColumns * kCell, kRows * kCell, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackdrop, 1.0f, 0);
    device->BeginScene();
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    const D3DXVECTOR3 at(8, 8, 0);
    sprite->Draw(picture, nullptr, nullptr, &at, 0xFFFFFFFF);
    sprite->End();
    device->EndScene();
    window.read();
    sprite->Release();
    picture->Release();
    std::vector<uint32_t> part;
    for (UINT y = 0; y < 144; ++y)
        for (UINT x = 0; x < 272; ++x)
            part.push_back(window.pixel(x, y));
    EXPECT_TRUE(save_png(folder + "credits.png", part, 272, 144));
    EXPECT_TRUE(is_backdrop(window.pixel(9, 9))) << "the keyed black corner is transparent";
    EXPECT_FALSE(is_backdrop(window.pixel(8 + 128, 8 + 64))) << "the panel is opaque";
}
