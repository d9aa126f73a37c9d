// Skinned meshes drawn through the skinning effect on a real device: the same pixels as the processor-skinned
// plain draw, the lighting the effect computes, per-group blending and textures, the state a draw leaves, the
// jointless and oversized skeletons, and a failed effect.
#include "d3d9/device_bridge.h"
#include "models/device/mesh_scene.h"
#include "models/support/tiny_model.h"

#include <cmath>

using namespace zmvo_test;

namespace
{

// Pixels where two coverage masks disagree must sit on an edge of both: each such pixel has, within one pixel, a
// pixel of the other mask that agrees with it. The count of pixels that do not.
size_t stray_pixels(const std::vector<bool>& a, const std::vector<bool>& b, UINT width, UINT height)
{
    auto near_value = [&](const std::vector<bool>& mask, UINT x, UINT y, bool value) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = int(x) + dx, ny = int(y) + dy;
                if (nx >= 0 && ny >= 0 && nx < int(width) && ny < int(height) &&
                    mask[size_t(ny) * width + size_t(nx)] == value)
                    return true;
            }
        return false;
    };
    size_t stray = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
        {
            const size_t i = size_t(y) * width + x;
            if (a[i] != b[i] && !(near_value(a, x, y, b[i]) && near_value(b, x, y, a[i])))
                ++stray;
        }
    return stray;
}

struct Pose
{
    const char* model;
    float frame;
    const char* motion;
};

void PrintTo(const Pose& pose, std::ostream* out)
{
    *out << pose.model << " at frame " << pose.frame;
}

class SkinningEffectConventions : public MeshScene, public ::testing::WithParamInterface<Pose>
{
};

// A prototype of a model with its effect and a character's copy of it; the prototype gives its Direct3D objects
// back at the end.
struct Character
{
    zmvoMS3DModel model;
    zmvoSkinnedMesh prototype;
    zmvoSkinnedMesh mesh;

    ~Character()
    {
        prototype.ReleaseDeviceObjects();
    }
};

} // namespace

// The one test that pins the conventions end to end (row vectors and matrix layout, the joint index, clip depth,
// the pixel centre): the graphics card's skinning covers exactly the pixels of the processor's.
TEST_P(SkinningEffectConventions, TheEffectCoversThePixelsOfTheProcessorSkinnedDraw)
{
    const Pose& pose = GetParam();
    Character c;
    load(c.model, pose.model);
    ASSERT_EQ(c.prototype.CreateFromModel(device, &c.model, ".\\"), S_OK);
    ASSERT_TRUE(c.prototype.CreateEffectFromIncludeFile(device));
    c.mesh = c.prototype;
    D3DXVECTOR3 centre;
    float radius = 0;
    c.mesh.ComputeBoundingSphere(&centre, &radius);
    c.mesh.SetAnimationFrame(pose.frame, true);
    c.mesh.m_vAmbient = D3DXVECTOR4(1.2f, 1.2f, 1.2f, 1.0f);
    light_one_lamp();

    for (int view = 0; view < 2; ++view)
    {
        SCOPED_TRACE(view ? "from above" : "from the side");
        if (view)
            look_from_above(2 * radius);
        else
            look_from_side(2 * radius);
        // One light in the same place for both: a point light for the device, its eye-space position for the
        // effect.
        const D3DXVECTOR3 lamp(radius, 2 * radius, -radius);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_POINT;
        light.Diffuse = {1, 1, 1, 1};
        light.Position = lamp;
        light.Range = 10000;
        light.Attenuation0 = 0.06f;
        light.Attenuation2 = 0.0006f;
        device->SetLight(0, &light);
        D3DXMATRIX view_matrix;
        device->GetTransform(D3DTS_VIEW, &view_matrix);
        D3DXVECTOR4 eye;
        D3DXVec3Transform(&eye, &lamp, &view_matrix);

        frame([&] { EXPECT_EQ(c.mesh.Render(&eye, 1), S_OK); });
        const std::vector<bool> through_effect = coverage();
        frame([&] { EXPECT_EQ(c.mesh.RenderSoftwareSkinned(), S_OK); });
        const std::vector<bool> plain = coverage();

        ASSERT_GT(count(plain), 3000u) << "the figure fills a good part of the view";
        EXPECT_EQ(stray_pixels(through_effect, plain, width(), height()), 0u);
        size_t differing = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            differing += plain[i] != through_effect[i] ? 1 : 0;
        EXPECT_LT(differing, count(plain) / 20) << "only edge pixels may differ";
    }
}

// Frames of the Zib's walk, flee, kick and idle and of Mavo's recycle and walk.
INSTANTIATE_TEST_SUITE_P(Characters, SkinningEffectConventions,
                         ::testing::Values(Pose{"Zib_05.ms3d", 0, "zib_stance"}, Pose{"Zib_05.ms3d", 12, "zib_walk"},
                                           Pose{"Zib_05.ms3d", 31, "zib_flee"}, Pose{"Zib_05.ms3d", 62, "zib_kick"},
                                           Pose{"Zib_05.ms3d", 110, "zib_idle"},
                                           Pose{"Mavo_06.ms3d", 30, "mavo_recycle"},
                                           Pose{"Mavo_06.ms3d", 80, "mavo_walk"}),
                         [](const ::testing::TestParamInfo<Pose>& info) { return std::string(info.param.motion); });

namespace
{

const D3DXVECTOR3 kNormalToCamera(0, 0, -1);

// Quads of one joint (bone 0) seen through a pixel-exact orthographic camera, one group each, with textures of
// the test's choosing.
class SkinningEffectLighting : public MeshScene
{
  protected:
    void SetUp() override
    {
        MeshScene::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        D3DMATRIX projection = ortho_pixels(float(width()), float(height()));
        D3DMATRIX identity = identity_matrix();
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

    void TearDown() override
    {
        prototype.ReleaseDeviceObjects();
        MeshScene::TearDown();
    }

    // A square from (x0, y0) to (x1, y1) in view pixels at depth 0.5, clockwise on screen, facing the camera.
    static void add_square(zmvoMS3DModel& model, float x0, float y0, float x1, float y1, signed char bone)
    {
        const int a = add_vertex(model, {x0, y1, 0.5f}, bone), b = add_vertex(model, {x1, y1, 0.5f}, bone);
        const int c = add_vertex(model, {x0, y0, 0.5f}, bone), d = add_vertex(model, {x1, y0, 0.5f}, bone);
        add_triangle(model, a, b, c, kNormalToCamera, {0, 1, 0}, {0, 0, 1});
        add_triangle(model, c, b, d, kNormalToCamera, {0, 1, 1}, {1, 0, 1});
    }

    // One square per entry of `materials` (their transparencies), side by side, 80 pixels wide, centred in a row;
    // with a joint unless `jointless`.
    void build(const std::vector<float>& materials, bool jointless = false)
    {
        if (!jointless)
            add_joint(model, "root", "");
        const float left = -40.0f * float(materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
        {
            add_square(model, left + 80.0f * float(i) + 4, -36, left + 80.0f * float(i + 1) - 4, 36,
                       jointless ? -1 : 0);
            add_group(model, {WORD(2 * i), WORD(2 * i + 1)}, static_cast<signed char>(i));
            add_material(model, materials[i]);
        }
        ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
        if (!jointless)
        {
            ASSERT_TRUE(prototype.CreateEffectFromIncludeFile(device));
        }
    }

    // A texture of one colour for a material slot; the mesh releases it with its other device objects.
    void paint(int slot, D3DCOLOR colour)
    {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
        texture->UnlockRect(0);
        if (prototype.m_vMaterials[slot].texture)
            prototype.m_vMaterials[slot].texture->Release();
        prototype.m_vMaterials[slot].texture = texture;
    }

    // The centre of square i of n.
    std::pair<UINT, UINT> centre_of(size_t i, size_t n) const
    {
        return {UINT(int(width()) / 2 - 40 * int(n) + 80 * int(i) + 40), height() / 2};
    }

    Rgb shown(size_t i, size_t n) const
    {
        const auto at = centre_of(i, n);
        return window.rgb(at.first, at.second);
    }

    zmvoMS3DModel model;
    zmvoSkinnedMesh prototype;
};

int channel_of(float value)
{
    return int(std::lround(255.0f * std::min(1.0f, std::max(0.0f, value))));
}

} // namespace

// Every light adds the whole ambient (material ambient x the owner's factor) and its attenuated diffuse (material
// diffuse x the first light colour x n.L x 1 / (0.06 + 0.0006 d^2)), channel by channel: four lights in one place
// give four times one.
TEST_F(SkinningEffectLighting, FourLightsInOnePlaceGiveFourTimesTheAmbientAndDiffuseOfOne)
{
    build({1.0f});
    paint(1, 0xFFFFFFFF);
    prototype.m_vAmbient = D3DXVECTOR4(0.25f, 0.1f, 0.2f, 1.0f);
    prototype.m_vLightDiffuse[0] = D3DXVECTOR4(1.0f, 0.5f, 0.25f, 1.0f);
    // On the square's axis, 100 units in front of it: its four corners are equally far and equally lit.
    const float d_axis = 100.0f;
    const D3DXVECTOR4 lamp(0, 0, 0.5f - d_axis, 1);
    const float d = std::sqrt(36.0f * 36.0f * 2 + d_axis * d_axis);
    const float n_dot_l = d_axis / d, a = 1.0f / (0.06f + 0.0006f * d * d);
    const D3DXVECTOR3 ambient(0.2f * 0.25f, 0.2f * 0.1f, 0.2f * 0.2f);
    const D3DXVECTOR3 diffuse(0.8f * 1.0f * n_dot_l * a, 0.8f * 0.5f * n_dot_l * a, 0.8f * 0.25f * n_dot_l * a);
    const D3DXVECTOR4 four[4] = {lamp, lamp, lamp, lamp};
    for (int lights : {1, 4})
    {
        SCOPED_TRACE(::testing::Message() << lights << " lights");
        frame([&] { EXPECT_EQ(prototype.Render(four, lights), S_OK); });
        const float k = float(lights);
        EXPECT_TRUE(near_rgb(shown(0, 1),
                             Rgb{channel_of(k * (ambient.x + diffuse.x)), channel_of(k * (ambient.y + diffuse.y)),
                                 channel_of(k * (ambient.z + diffuse.z))},
                             2));
        EXPECT_EQ(prototype.m_iNumLights, lights);
    }
    // Farther away the diffuse share falls with the square of the distance; the ambient share does not.
    const D3DXVECTOR4 far_lamp(0, 0, 0.5f - 4 * d_axis, 1);
    frame([&] { prototype.Render(&far_lamp, 1); });
    EXPECT_LT(shown(0, 1).r, channel_of(ambient.x + diffuse.x / 4));
    EXPECT_GE(shown(0, 1).r, channel_of(ambient.x) - 1);
}

// Without lights the vertex colour is black with alpha 1, so the pixels are black with the texture's alpha: a
// translucent material blends that over what is behind, and the opaque group after it switches blending off.
TEST_F(SkinningEffectLighting, NoLightIsBlackWithTheTexturesAlphaAndOnlyTheTranslucentGroupBlends)
{
    build({0.5f, 1.0f});
    paint(1, 0x40FFFFFF);
    paint(2, 0x40FFFFFF);
    prototype.m_vAmbient = D3DXVECTOR4(4, 4, 4, 1);
    frame([&] { EXPECT_EQ(prototype.Render(nullptr, 0), S_OK); });
    const float kept = 1.0f - 0x40 / 255.0f;
    const Rgb background = rgb_of(kBackground);
    EXPECT_TRUE(near_rgb(shown(0, 2),
                         Rgb{int(std::lround(background.r * kept)), int(std::lround(background.g * kept)),
                             int(std::lround(background.b * kept))},
                         2))
        << "black at a quarter's opacity over the background";
    EXPECT_TRUE(near_rgb(shown(1, 2), Rgb{0, 0, 0}, 0)) << "opaque black: blending is off for the second group";
    DWORD blending = TRUE;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, DWORD(FALSE)) << "the last group's material stays";

    // Lit to saturation, the same groups show the texture's white, blended and not.
    prototype.m_vAmbient = D3DXVECTOR4(5, 5, 5, 1);
    const D3DXVECTOR4 lamp(0, 0, -50, 1);
    frame([&] { prototype.Render(&lamp, 1); });
    const float alpha = 0x40 / 255.0f;
    EXPECT_TRUE(near_rgb(shown(0, 2),
                         Rgb{int(std::lround(255 * alpha + background.r * kept)),
                             int(std::lround(255 * alpha + background.g * kept)),
                             int(std::lround(255 * alpha + background.b * kept))},
                         2));
    EXPECT_TRUE(near_rgb(shown(1, 2), Rgb{255, 255, 255}, 0));
}

// The effect's own texture is slot 0's; the group's texture, put on stage 0 after the pass, is what is sampled.
TEST_F(SkinningEffectLighting, EachGroupSamplesItsOwnTextureNotTheEffectsTexture)
{
    build({1.0f, 1.0f});
    paint(0, 0xFF0000FF); // the default material's slot, which the draw hands the effect
    paint(1, 0xFFFF0000);
    paint(2, 0xFF00FF00);
    prototype.m_vAmbient = D3DXVECTOR4(5, 5, 5, 1); // saturated: the texture as it is
    const D3DXVECTOR4 lamp(0, 0, -50, 1);
    frame([&] { EXPECT_EQ(prototype.Render(&lamp, 1), S_OK); });
    EXPECT_TRUE(near_rgb(shown(0, 2), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(shown(1, 2), Rgb{0, 255, 0}, 0));
}

// After the draw the device is fixed function again, with sampler 0 and the stage-0 texture it had before.
TEST_F(SkinningEffectLighting, AfterTheDrawFixedFunctionDrawsWithTheStateFromBefore)
{
    build({1.0f});
    paint(1, 0xFFFF0000);
    prototype.m_vAmbient = D3DXVECTOR4(5, 5, 5, 1);
    IDirect3DTexture9* before = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before), D3D_OK);
    D3DLOCKED_RECT locked{};
    before->LockRect(0, &locked, nullptr, 0);
    *static_cast<D3DCOLOR*>(locked.pBits) = 0xFF00FFFF;
    before->UnlockRect(0);
    device->SetTexture(0, before);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const D3DXVECTOR4 lamp(0, 0, -50, 1);

    frame([&] {
        EXPECT_EQ(prototype.Render(&lamp, 1), S_OK);
        // A quad of fixed function beside it: stage 0 modulates the restored texture by the vertex colour.
        const Vertex152 quad[4] = {{60, 30, 0.5f, 0, 0, -1, 0xFF808080, 0, 0},
                                   {120, 30, 0.5f, 0, 0, -1, 0xFF808080, 1, 0},
                                   {60, -30, 0.5f, 0, 0, -1, 0xFF808080, 0, 1},
                                   {120, -30, 0.5f, 0, 0, -1, 0xFF808080, 1, 1}};
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetFVF(0x152);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex152));
    });
    EXPECT_TRUE(near_rgb(shown(0, 1), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(width() / 2 + 90, height() / 2), Rgb{0, 128, 128}, 1));
    IDirect3DBaseTexture9* stage = nullptr;
    device->GetTexture(0, &stage);
    EXPECT_EQ(stage, static_cast<IDirect3DBaseTexture9*>(before));
    if (stage)
        stage->Release();
    for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
    {
        DWORD value = 0;
        device->GetSamplerState(0, state, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    }
    device->SetTexture(0, nullptr);
    before->Release();
}

// More lights than the effect holds are drawn as many as it holds; a negative count as none; light positions the
// effect does not accept draw nothing.
TEST_F(SkinningEffectLighting, LightCountsAreClampedToTheEffectsTwelve)
{
    build({1.0f});
    paint(1, 0xFFFFFFFF);
    prototype.m_vAmbient = D3DXVECTOR4(0.1f, 0.1f, 0.1f, 1);
    std::vector<D3DXVECTOR4> lamps(13, D3DXVECTOR4(0, 0, -300, 1));
    lamps[12] = D3DXVECTOR4(0, 0, -20, 1); // a thirteenth light, near enough to show if it were read
    frame([&] { EXPECT_EQ(prototype.Render(lamps.data(), 12), S_OK); });
    const Rgb twelve = shown(0, 1);
    ASSERT_LT(twelve.r, 200) << "twelve lights must not saturate for the comparison to mean anything";
    frame([&] { EXPECT_EQ(prototype.Render(lamps.data(), 13), S_OK); });
    EXPECT_TRUE(near_rgb(shown(0, 1), twelve, 0));
    EXPECT_EQ(prototype.m_iNumLights, 12);

    frame([&] { EXPECT_EQ(prototype.Render(lamps.data(), -3), S_OK); });
    EXPECT_TRUE(near_rgb(shown(0, 1), Rgb{0, 0, 0}, 0));
    EXPECT_EQ(prototype.m_iNumLights, 0);

    frame([&] { EXPECT_EQ(prototype.Render(nullptr, 2), E_FAIL); });
    EXPECT_TRUE(near_rgb(shown(0, 1), rgb_of(kBackground), 0)) << "nothing drawn";
}

// The lantern has no joints: the fixed-function pipeline draws it with the device's material and lights, whatever
// light positions are handed over, which are not read.
TEST_F(SkinningEffectLighting, AJointlessMeshIgnoresTheLights)
{
    build({1.0f}, true);
    paint(1, 0xFFFFFFFF);
    prototype.CreateEffectFromIncludeFile(device); // the cache gives every prototype an effect
    D3DMATERIAL9 material{};
    material.Emissive = {0.25f, 0.5f, 0.75f, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    const D3DXVECTOR4 lamps[12] = {};
    for (const auto& c : {std::make_pair(static_cast<const D3DXVECTOR4*>(nullptr), 12),
                          std::make_pair(static_cast<const D3DXVECTOR4*>(lamps), 1),
                          std::make_pair(static_cast<const D3DXVECTOR4*>(nullptr), 0)})
    {
        frame([&] { EXPECT_EQ(prototype.Render(c.first, c.second), S_OK); });
        EXPECT_TRUE(near_rgb(shown(0, 1), Rgb{64, 128, 191}, 1)) << c.second << " lights";
    }
    EXPECT_EQ(prototype.m_iNumLights, 3) << "the effect's count is not touched";
}

// A skeleton larger than the effect's palette is skinned on the processor and drawn plain.
TEST_F(SkinningEffectLighting, MoreJointsThanThePaletteHoldsAreDrawnPlain)
{
    add_joint(model, "root", "");
    for (int j = 1; j <= zmvoSkinnedMesh::kPaletteJoints; ++j)
        add_joint(model, ("joint " + std::to_string(j)).c_str(), "root");
    // The square belongs to the last joint, which is keyed to move it 20 pixels to the right.
    const signed char last = zmvoSkinnedMesh::kPaletteJoints;
    model.m_fAnimationFPS = 1.0f;
    set_keys(model, last, {{0, {0, 0, 0}}, {2, {0, 0, 0}}}, {{0, {20, 0, 0}}, {2, {20, 0, 0}}});
    add_square(model, -36, -36, 36, 36, last);
    add_group(model, {0, 1}, 0);
    add_material(model);
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    ASSERT_TRUE(prototype.CreateEffectFromIncludeFile(device));
    paint(1, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    prototype.SetAnimationFrame(1.0f, false);
    const D3DXVECTOR4 lamp(0, 0, -50, 1);
    frame([&] { EXPECT_EQ(prototype.Render(&lamp, 1), S_OK); });
    EXPECT_TRUE(near_rgb(window.rgb(width() / 2 + 50, height() / 2), Rgb{255, 255, 255}, 0)) << "moved by its joint";
    EXPECT_TRUE(near_rgb(window.rgb(width() / 2 - 30, height() / 2), rgb_of(kBackground), 0));
}

// An effect that cannot be made ends the program with the message and exit code -1 (on a device the engine has
// released, nothing can be compiled for it).
TEST_F(SkinningEffectLighting, AnEffectThatCannotBeMadeEndsTheProgram)
{
    // The child runs the test again from its start, on a display connection of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zmvoSkinnedMesh mesh;
            platform::d3d9::hold_device(device);
            window.close();
            mesh.CreateEffectFromIncludeFile(device);
        },
        ::testing::ExitedWithCode(255), "Error: CreateEffectFromIncludeFile\\(\\) failed\\.\nAborting\\.\\.\\.");
    zmvoSkinnedMesh mesh;
    EXPECT_FALSE(mesh.CreateEffectFromIncludeFile(nullptr));
    EXPECT_EQ(mesh.m_pEffect, nullptr);
}
