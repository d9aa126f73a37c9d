// Skinned meshes drawn through the fixed-function pipeline on a real device: the plain draw of the Zib, one group's
// triangles, blending per group, the default material, texture-coordinate states and the lantern's draw.
#include "models/device/mesh_scene.h"
#include "models/support/tiny_model.h"

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <unistd.h>

using namespace zmvo_test;

namespace
{

// A triangle in cell i of a 4 x 4 grid of 64-pixel cells on a 256-pixel screen, in view pixels (y up), clockwise on
// screen; its centre is at cell_centre(i).
void add_cell_triangle(zmvoMS3DModel& model, int i, float z = 0.5f)
{
    const float x0 = -128.0f + 64.0f * (i % 4), y0 = 128.0f - 64.0f * (i / 4);
    const int a = add_vertex(model, {x0 + 8, y0 - 8, z}, -1);
    const int b = add_vertex(model, {x0 + 56, y0 - 8, z}, -1);
    const int c = add_vertex(model, {x0 + 8, y0 - 56, z}, -1);
    add_triangle(model, a, b, c);
}

// The screen pixel at the middle of cell i's triangle.
std::pair<UINT, UINT> cell_centre(int i)
{
    return {static_cast<UINT>(64 * (i % 4) + 24), static_cast<UINT>(64 * (i / 4) + 24)};
}

// A square from (x0, y0) to (x1, y1) in view pixels, clockwise on screen.
void add_quad(zmvoMS3DModel& model, float x0, float y0, float x1, float y1, float z = 0.5f)
{
    const int a = add_vertex(model, {x0, y1, z}, -1);
    const int b = add_vertex(model, {x1, y1, z}, -1);
    const int c = add_vertex(model, {x0, y0, z}, -1);
    const int d = add_vertex(model, {x1, y0, z}, -1);
    add_triangle(model, a, b, c);
    add_triangle(model, c, b, d);
}

std::vector<WORD> range(int first, int count)
{
    std::vector<WORD> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<WORD>(first + i));
    return out;
}

class SkinnedMeshDrawing : public MeshScene
{
  protected:
    void SetUp() override
    {
        MeshScene::SetUp();
        ASSERT_FALSE(HasFatalFailure());
    }

    // A pixel-exact orthographic camera: view (x, y) in pixels, (0, 0) at the centre, y up.
    void look_in_pixels()
    {
        D3DMATRIX projection = ortho_pixels(static_cast<float>(width()), static_cast<float>(height()));
        D3DMATRIX identity = identity_matrix();
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_WORLD, &identity);
    }

    // The plain stream of a mesh, as the draws set it.
    void use_plain_stream(const zmvoSkinnedMesh& mesh)
    {
        device->SetFVF(0x112);
        device->SetStreamSource(0, mesh.m_pVertexBuffer, 0, 32);
    }

    DWORD render_state(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        device->GetRenderState(state, &value);
        return value;
    }

    DWORD stage_state(D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        device->GetTextureStageState(0, state, &value);
        return value;
    }

    IDirect3DBaseTexture9* stage_texture()
    {
        IDirect3DBaseTexture9* texture = nullptr;
        device->GetTexture(0, &texture);
        if (texture)
            texture->Release();
        return texture;
    }

    // A 4 x 4 picture of one colour written as a PNG file; returns its folder with the trailing separator.
    std::string write_picture(const std::string& name, D3DCOLOR colour)
    {
        const std::string folder = ::testing::TempDir() + "skinned_drawing_" + std::to_string(getpid()) + "/";
        EXPECT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
        texture->UnlockRect(0);
        EXPECT_EQ(D3DXSaveTextureToFileA((folder + name).c_str(), D3DXIFF_PNG, texture, nullptr), D3D_OK);
        texture->Release();
        files.push_back(folder + name);
        return folder;
    }

    void TearDown() override
    {
        for (const std::string& path : files)
            std::remove(path.c_str());
        MeshScene::TearDown();
    }

    std::vector<std::string> files;
};

// The quantised colour (8 levels a channel) that most of a list of colours fall into.
uint32_t dominant(const std::vector<uint32_t>& colours)
{
    std::map<uint32_t, int> buckets;
    for (uint32_t c : colours)
        ++buckets[((c >> 21) & 7) << 6 | ((c >> 13) & 7) << 3 | ((c >> 5) & 7)];
    uint32_t best = 0;
    int most = -1;
    for (const auto& b : buckets)
        if (b.second > most)
        {
            best = b.first;
            most = b.second;
        }
    return best;
}

bool neighbouring_buckets(uint32_t a, uint32_t b)
{
    for (int shift : {0, 3, 6})
        if (std::abs(static_cast<int>((a >> shift) & 7) - static_cast<int>((b >> shift) & 7)) > 1)
            return false;
    return true;
}

} // namespace

// The Zib drawn plain at two frames of its walk: the pose moves pixels, and what covers them is its texture.
TEST_F(SkinnedMeshDrawing, ThePlainDrawOfTheZibFollowsItsFramesAndShowsItsTexture)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    zmvoSkinnedMesh zib;
    zib = prototype;
    light_one_lamp();
    look_from_side(180);

    zib.SetAnimationFrame(4.0f, true);
    frame([&] { EXPECT_EQ(zib.RenderSoftwareSkinned(), S_OK); });
    const std::vector<bool> stride = coverage();
    const std::vector<uint32_t> textured = window.pixels();
    EXPECT_EQ(stage_texture(), nullptr) << "the plain draw clears stage 0 at its end";

    zib.SetAnimationFrame(16.0f, true);
    frame([&] { zib.RenderSoftwareSkinned(); });
    const std::vector<bool> other_stride = coverage();
    size_t differing = 0, either = 0;
    for (size_t i = 0; i < stride.size(); ++i)
    {
        differing += stride[i] != other_stride[i] ? 1 : 0;
        either += stride[i] || other_stride[i] ? 1 : 0;
    }
    ASSERT_GT(count(stride), 2000u) << "the Zib fills a good part of the view";
    EXPECT_GT(differing, either / 20) << "two frames of the walk cover different pixels";

    // The same pose without its texture shows the lit colour alone; texture over plain gives back the texels.
    zib.SetAnimationFrame(4.0f, true);
    IDirect3DTexture9* texture = zib.m_vMaterials[1].texture;
    zib.m_vMaterials[1].texture = nullptr; // the copy's own slot: the prototype keeps its texture
    frame([&] { zib.RenderSoftwareSkinned(); });
    zib.m_vMaterials[1].texture = texture;
    const std::vector<bool> plain_mask = coverage();
    EXPECT_EQ(plain_mask, stride) << "the texture changes colours, not coverage";
    std::vector<uint32_t> recovered;
    size_t grey = 0;
    for (size_t i = 0; i < stride.size(); ++i)
    {
        if (!stride[i])
            continue;
        const Rgb lit = rgb_of(window.pixels()[i]), shown = rgb_of(textured[i]);
        grey += lit.r == lit.g && lit.g == lit.b ? 1 : 0;
        if (lit.r < 40)
            continue;
        auto channel = [](int s, int l) { return static_cast<uint32_t>(std::min(255, s * 255 / l)); };
        recovered.push_back(channel(shown.r, lit.r) << 16 | channel(shown.g, lit.g) << 8 | channel(shown.b, lit.b));
    }
    EXPECT_EQ(grey, count(stride)) << "a white material under a white light is grey";

    // The colour most of the picture shows is the one most of the triangles take from the texture.
    D3DSURFACE_DESC level{};
    texture->GetLevelDesc(0, &level);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> sampled;
    for (size_t t = 0; t + 2 < zib.m_vVertices.size(); t += 3)
    {
        const float u = (zib.m_vVertices[t].u + zib.m_vVertices[t + 1].u + zib.m_vVertices[t + 2].u) / 3;
        const float v = (zib.m_vVertices[t].v + zib.m_vVertices[t + 1].v + zib.m_vVertices[t + 2].v) / 3;
        const UINT x = std::min(level.Width - 1, static_cast<UINT>(u * level.Width));
        const UINT y = std::min(level.Height - 1, static_cast<UINT>(v * level.Height));
        uint32_t texel;
        std::memcpy(&texel, static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        sampled.push_back(texel);
    }
    texture->UnlockRect(0);
    ASSERT_GT(recovered.size(), 1000u);
    EXPECT_TRUE(neighbouring_buckets(dominant(recovered), dominant(sampled)))
        << std::hex << dominant(recovered) << " against " << dominant(sampled);
    EXPECT_NE(dominant(recovered), dominant({0xFFFFFF})) << "the picture is not the plain white of no texture";
}

// A group is vertexCount / 3 triangles from its first vertex: with 30 vertices, 10 triangles.
TEST_F(SkinnedMeshDrawing, DrawGroupDrawsAThirdOfItsVertexCountInTrianglesFromItsFirstVertex)
{
    zmvoMS3DModel model;
    for (int i = 0; i < 14; ++i)
        add_cell_triangle(model, i);
    add_group(model, range(0, 2), -1);
    add_group(model, range(2, 10), -1);
    add_group(model, range(12, 2), -1);
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    ASSERT_EQ(mesh.m_vGroups[1].firstVertex, 6);
    ASSERT_EQ(mesh.m_vGroups[1].vertexCount, 30);
    look_in_pixels();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    const struct
    {
        int vertex_count, triangles;
    } cases[] = {{30, 10}, {31, 10}, {32, 10}, {3, 1}, {2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertex_count);
        mesh.m_vGroups[1].vertexCount = c.vertex_count;
        frame([&] {
            use_plain_stream(mesh);
            EXPECT_EQ(mesh.DrawGroup(1), S_OK);
        });
        for (int i = 0; i < 16; ++i)
        {
            const auto at = cell_centre(i);
            const bool drawn = (window.pixel(at.first, at.second) & 0xFFFFFF) == 0xFFFFFF;
            EXPECT_EQ(drawn, i >= 2 && i < 2 + c.triangles) << "cell " << i;
        }
    }
}

// Blending follows each group's material: on for alpha 0.5 with source-alpha factors, off again for the opaque
// group after it, whose factors are left as they were.
TEST_F(SkinnedMeshDrawing, ATranslucentGroupBlendsAndTheOpaqueGroupAfterItDoesNot)
{
    zmvoMS3DModel model;
    add_quad(model, -100, -40, -10, 40);
    add_quad(model, 10, -40, 100, 40);
    add_group(model, {0, 1}, 0);
    add_group(model, {2, 3}, 1);
    add_material(model, 0.5f);
    add_material(model, 1.0f);
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    look_in_pixels();
    // The fragments' alpha comes from the device's material: white, half transparent.
    D3DMATERIAL9 material{};
    material.Diffuse = {0, 0, 0, 0.5f};
    material.Emissive = {1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0);

    ASSERT_EQ(mesh.SetGroupMaterial(0), S_OK);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(render_state(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    ASSERT_EQ(mesh.SetGroupMaterial(1), S_OK);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(render_state(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA)) << "factors stay";
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    for (D3DRENDERSTATETYPE source : {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
                                      D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE})
        EXPECT_EQ(render_state(source), static_cast<DWORD>(D3DMCS_MATERIAL));
    EXPECT_EQ(render_state(D3DRS_SPECULARENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(stage_state(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(stage_state(D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(stage_state(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(stage_state(D3DTSS_ALPHAARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(stage_state(D3DTSS_ALPHAARG2), static_cast<DWORD>(D3DTA_DIFFUSE));

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(mesh.RenderSoftwareSkinned(), S_OK);
    device->EndScene();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(128 - 55, 128), Rgb{255, 128, 128}, 2)) << "half white over red";
    EXPECT_TRUE(near_rgb(window.rgb(128 + 55, 128), Rgb{255, 255, 255}, 1)) << "opaque white";
    EXPECT_TRUE(near_rgb(window.rgb(128, 10), Rgb{255, 0, 0}, 0));
}

// A group index beyond the groups takes the default material for the material step, but draws nothing.
TEST_F(SkinnedMeshDrawing, OneGroupPastTheLastTakesTheDefaultMaterialAndDrawsNothing)
{
    const std::string folder = write_picture("green.png", 0xFF00FF00);
    zmvoMS3DModel model;
    add_quad(model, -50, -50, 50, 50);
    add_group(model, {0, 1}, 0);
    add_material(model, 0.5f, 0, ".\\green.png");
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, folder.c_str()), S_OK);
    IDirect3DTexture9* green = mesh.m_vMaterials[1].texture;
    ASSERT_NE(green, nullptr);

    ASSERT_EQ(mesh.SetGroupMaterial(0), S_OK);
    EXPECT_EQ(stage_texture(), green);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    for (unsigned int past : {1u, 2u, UINT_MAX})
    {
        SCOPED_TRACE(past);
        ASSERT_EQ(mesh.SetGroupMaterial(0), S_OK);
        EXPECT_EQ(mesh.SetGroupMaterial(past), S_OK);
        EXPECT_EQ(stage_texture(), nullptr) << "the default material has no texture";
        EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE)) << "and is opaque";
    }

    look_in_pixels();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (unsigned int past : {1u, UINT_MAX})
    {
        frame([&] {
            use_plain_stream(mesh);
            EXPECT_EQ(mesh.DrawGroup(past), E_FAIL);
        });
        EXPECT_EQ(count(coverage()), 0u);
    }
    frame([&] {
        use_plain_stream(mesh);
        EXPECT_EQ(mesh.DrawGroup(0), S_OK);
    });
    EXPECT_GT(count(coverage()), 9000u) << "the group itself draws";
}

// Only a textured material sets the texture-coordinate states; an untextured one leaves them as they were.
TEST_F(SkinnedMeshDrawing, TextureCoordinateStatesChangeOnlyForTexturedGroups)
{
    const std::string folder = write_picture("green.png", 0xFF00FF00);
    zmvoMS3DModel model;
    add_quad(model, -50, -50, 50, 50);
    for (int g = 0; g < 4; ++g)
        add_group(model, {0, 1}, static_cast<signed char>(g));
    add_material(model, 1.0f, 0x80, ".\\green.png");
    add_material(model, 1.0f, 0x00, ".\\green.png");
    add_material(model, 1.0f, 0x80, "");
    add_material(model, 1.0f, 0x00, "");
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, folder.c_str()), S_OK);

    const DWORD kPreset = 1, kPresetFlags = D3DTTFF_COUNT3;
    const struct
    {
        unsigned int group;
        DWORD index, flags;
    } cases[] = {
        {0, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2},
        {1, 0, D3DTTFF_DISABLE},
        {2, kPreset, kPresetFlags},
        {3, kPreset, kPresetFlags},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, kPreset);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, kPresetFlags);
        ASSERT_EQ(mesh.SetGroupMaterial(c.group), S_OK);
        EXPECT_EQ(stage_state(D3DTSS_TEXCOORDINDEX), c.index);
        EXPECT_EQ(stage_state(D3DTSS_TEXTURETRANSFORMFLAGS), c.flags);
    }
}

// The lantern has no joints: Render draws it fixed-function from the plain buffer, never looking at the lights.
TEST_F(SkinnedMeshDrawing, TheLanternsRenderDrawsFixedFunctionWhateverTheLightCount)
{
    zmvoMS3DModel model;
    load(model, "lantern.ms3d");
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    zmvoSkinnedMesh lantern;
    lantern = prototype;
    ASSERT_TRUE(lantern.m_vJoints.empty());
    light_one_lamp();
    // The lantern stands on z: look at it from its side.
    look(D3DXVECTOR3(1.6f, 0.4f, 0.3f), D3DXVECTOR3(0, 0, 0.3f), D3DXVECTOR3(0, 0, 1));

    frame([&] { EXPECT_EQ(lantern.RenderSoftwareSkinned(), S_OK); });
    const std::vector<uint32_t> plain = window.pixels();
    ASSERT_GT(count(coverage()), 3000u);

    const D3DXVECTOR4 far_lights[12] = {};
    const struct
    {
        const D3DXVECTOR4* positions;
        int count;
    } cases[] = {{nullptr, 0}, {far_lights, 1}, {far_lights, 12}, {nullptr, 9}, {nullptr, -3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        frame([&] { EXPECT_EQ(lantern.Render(c.positions, c.count), S_OK); });
        EXPECT_EQ(window.pixels(), plain) << "the same fixed-function draw as the plain one";
        EXPECT_EQ(lantern.m_iNumLights, 3) << "no light count is taken";
    }
}

// A character mesh drawn by Render without a skinning effect shows the frame last set, skinned on the processor
// even when the frame was set without it.
TEST_F(SkinnedMeshDrawing, RenderOfAJointedMeshWithoutAnEffectDrawsTheCurrentPose)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    zmvoSkinnedMesh zib;
    zib = prototype;
    light_one_lamp();
    look_from_side(180);

    zib.SetAnimationFrame(50.0f, true);
    frame([&] { zib.RenderSoftwareSkinned(); });
    const std::vector<uint32_t> expected = window.pixels();
    zib.SetAnimationFrame(-1.0f, true);
    frame([&] { zib.RenderSoftwareSkinned(); });
    ASSERT_NE(window.pixels(), expected) << "frame 50 is no bind pose";

    zib.SetAnimationFrame(50.0f, false);
    frame([&] { EXPECT_EQ(zib.Render(nullptr, 0), S_OK); });
    EXPECT_EQ(window.pixels(), expected);
}
