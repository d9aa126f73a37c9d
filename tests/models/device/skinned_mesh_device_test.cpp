// Skinned meshes built on a real device: the buffers and textures of our models, the material table, the copy's
// borrowed Direct3D objects, and processor skinning into the plain vertex buffer.
#include "models/device/mesh_scene.h"
#include "models/support/tiny_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

using namespace zmvo_test;

namespace
{

const DWORD kPlainFVF = 0x112;
const DWORD kSkinFVF = 0x1116;

bool same_vertex(const MeshVertex& a, const MeshVertex& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

::testing::AssertionResult near3(float x, float y, float z, D3DXVECTOR3 expected, float tolerance = 1e-4f)
{
    if (std::fabs(x - expected.x) <= tolerance && std::fabs(y - expected.y) <= tolerance &&
        std::fabs(z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ", " << z << ") is not (" << expected.x << ", "
                                         << expected.y << ", " << expected.z << ")";
}

// Records the texture hook's calls.
class RecordingMesh : public zmvoSkinnedMesh
{
  public:
    void OnTextureLoaded(int slot, IDirect3DTexture9* texture) override
    {
        loaded.push_back({slot, texture});
    }
    std::vector<std::pair<int, IDirect3DTexture9*>> loaded;
};

class SkinnedMeshOnDevice : public MeshScene
{
  protected:
    void TearDown() override
    {
        for (const std::string& path : files)
            std::remove(path.c_str());
        MeshScene::TearDown();
    }

    // A 4 x 4 picture of one colour written as a PNG file in a folder of its own; returns the folder with its
    // trailing separator.
    std::string write_picture(const std::string& name, D3DCOLOR colour)
    {
        const std::string folder = ::testing::TempDir() + "skinned_mesh_" + std::to_string(getpid()) + "/";
        mkdir_once(folder);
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

    static void mkdir_once(const std::string& folder)
    {
        std::string command = "mkdir -p '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::vector<std::string> files;
};

// A square of two triangles on one joint, centred on (cx, cy) in the plane z = 0, facing -z.
void add_square(zmvoMS3DModel& model, float cx, float cy, float half, signed char bone)
{
    const int a = add_vertex(model, {cx - half, cy + half, 0}, bone);
    const int b = add_vertex(model, {cx + half, cy + half, 0}, bone);
    const int c = add_vertex(model, {cx - half, cy - half, 0}, bone);
    const int d = add_vertex(model, {cx + half, cy - half, 0}, bone);
    add_triangle(model, a, b, c);
    add_triangle(model, c, b, d);
}

} // namespace

TEST_F(SkinnedMeshOnDevice, OurModelsGiveBuffersOfThreeVerticesPerTriangleAndTheirTextures)
{
    for (const char* name : {"Zib_05.ms3d", "Mavo_06.ms3d", "zib-helmet.ms3d", "lantern.ms3d"})
    {
        SCOPED_TRACE(name);
        const ManifestModel& want = manifest.models[name];
        zmvoMS3DModel model;
        load(model, name);
        RecordingMesh mesh;
        ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
        const UINT V = 3 * static_cast<UINT>(want.number("triangles"));

        ASSERT_NE(mesh.m_pSkinVertexBuffer, nullptr);
        ASSERT_NE(mesh.m_pVertexBuffer, nullptr);
        D3DVERTEXBUFFER_DESC skin{}, plain{};
        mesh.m_pSkinVertexBuffer->GetDesc(&skin);
        mesh.m_pVertexBuffer->GetDesc(&plain);
        EXPECT_EQ(skin.Size, V * 36);
        EXPECT_EQ(skin.FVF, kSkinFVF);
        EXPECT_EQ(plain.Size, V * 32);
        EXPECT_EQ(plain.FVF, kPlainFVF);
        for (const D3DVERTEXBUFFER_DESC& desc : {skin, plain})
        {
            EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
            EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        }
        EXPECT_EQ(mesh.m_vVertices.size(), V);
        EXPECT_EQ(mesh.m_vAnimatedVertices.size(), V);
        EXPECT_EQ(mesh.m_vFaceNormals.size(), V / 3);
        ASSERT_EQ(mesh.GetNumGroups(), 1);
        EXPECT_EQ(mesh.m_vGroups[0].materialSlot, 1);
        EXPECT_EQ(mesh.m_vGroups[0].firstVertex, 0);
        EXPECT_EQ(mesh.m_vGroups[0].vertexCount, static_cast<int>(V));
        EXPECT_EQ(mesh.m_vJoints.size(), static_cast<size_t>(want.number("joints")));
        EXPECT_EQ(mesh.m_fCurrentFrame, -1.0f);

        // The skinning buffer holds the skinning vertices; the plain one the bind pose.
        const std::vector<SkinVertex> skinned = contents<SkinVertex>(mesh.m_pSkinVertexBuffer);
        ASSERT_EQ(skinned.size(), V);
        EXPECT_EQ(std::memcmp(skinned.data(), mesh.m_vSkinVertices.data(), V * sizeof(SkinVertex)), 0);
        const std::vector<MeshVertex> drawn = contents<MeshVertex>(mesh.m_pVertexBuffer);
        ASSERT_EQ(drawn.size(), V);
        EXPECT_EQ(std::memcmp(drawn.data(), mesh.m_vVertices.data(), V * sizeof(MeshVertex)), 0)
            << "at the bind pose every vertex is copied as it is";

        // The drawn size of a character follows this radius.
        D3DXVECTOR3 centre;
        float radius = 0;
        ASSERT_EQ(mesh.ComputeBoundingSphere(&centre, &radius), D3D_OK);
        EXPECT_NEAR(radius, std::strtod(want.fields.at("radius").c_str(), nullptr), 0.01);

        // Each corner carries its model vertex's bone id, as the joint word of the effect and in the joint list.
        for (UINT i = 0; i < V; ++i)
        {
            const int bone = mesh.m_vVertexJoints[i];
            ASSERT_GE(bone, want.number("min_bone"));
            ASSERT_LE(bone, want.number("max_bone"));
            ASSERT_EQ(mesh.m_vSkinVertices[i].joint, static_cast<DWORD>(bone));
        }

        // Slot 0 is the default material; slot 1 has the texture of the model's own archive, at the picture's size.
        ASSERT_EQ(mesh.m_vMaterials.size(), 2u);
        EXPECT_EQ(mesh.m_vMaterials[0].texture, nullptr);
        IDirect3DTexture9* texture = mesh.m_vMaterials[1].texture;
        ASSERT_NE(texture, nullptr);
        std::vector<unsigned char> picture(2000000);
        unsigned long length = static_cast<unsigned long>(picture.size());
        ASSERT_TRUE(model.ExtractFile(manifest.models[name].fields["texture"].c_str(), picture.data(), &length));
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(picture.data(), length, &info), D3D_OK);
        D3DSURFACE_DESC level{};
        texture->GetLevelDesc(0, &level);
        EXPECT_EQ(level.Width, info.Width);
        EXPECT_EQ(level.Height, info.Height);
        EXPECT_EQ(level.Format, D3DFMT_A8R8G8B8);
        EXPECT_GT(texture->GetLevelCount(), 1u) << "a full mip chain";
        ASSERT_EQ(mesh.loaded.size(), 1u);
        EXPECT_EQ(mesh.loaded[0].first, 1);
        EXPECT_EQ(mesh.loaded[0].second, texture);
    }
}

TEST_F(SkinnedMeshOnDevice, TheLanternsVerticesBelongToNoJoint)
{
    zmvoMS3DModel model;
    load(model, "lantern.ms3d");
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    ASSERT_FALSE(mesh.m_vSkinVertices.empty());
    for (size_t i = 0; i < mesh.m_vSkinVertices.size(); ++i)
    {
        unsigned char bytes[4];
        std::memcpy(bytes, &mesh.m_vSkinVertices[i].joint, 4);
        ASSERT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF) << i;
        ASSERT_EQ(mesh.m_vVertexJoints[i], -1) << i;
    }
}

// Colours take the transparency as alpha, the sphere-map bit is kept alone, a group without material takes slot 0,
// textures come from the disk when the model has no archive, and a texture found nowhere stops the slots there.
TEST_F(SkinnedMeshOnDevice, MaterialsFollowTheModelsMaterialsAndTextures)
{
    const std::string folder = write_picture("green.png", 0xFF00FF00);
    write_picture("blue.png", 0xFF0000FF);
    zmvoMS3DModel model;
    add_square(model, 0, 0, 1, -1);
    add_square(model, 5, 0, 1, -1);
    add_group(model, {0, 1}, -1);
    add_group(model, {2, 3}, 1);
    add_material(model, 1.0f, 0x00, "");
    add_material(model, 0.5f, 0x81, ".\\green.png");
    add_material(model, 1.0f, 0x7F, "art\\blue.png");
    add_material(model, 1.0f, 0x80, "missing.png");
    add_material(model, 0.25f, 0x00, "");

    RecordingMesh mesh;
    EXPECT_EQ(mesh.CreateFromModel(device, &model, (folder + "model.ms3d").c_str()), E_FAIL);
    ASSERT_EQ(mesh.m_vMaterials.size(), 6u);
    EXPECT_EQ(mesh.m_vGroups[0].materialSlot, 0);
    EXPECT_EQ(mesh.m_vGroups[1].materialSlot, 2);

    const MeshMaterial& plain = mesh.m_vMaterials[1];
    EXPECT_EQ(plain.texture, nullptr);
    EXPECT_EQ(plain.sphereMap, 0);

    const MeshMaterial& half = mesh.m_vMaterials[2];
    EXPECT_EQ(half.alpha, 0.5f);
    for (const D3DCOLORVALUE& c :
         {half.material.Diffuse, half.material.Ambient, half.material.Specular, half.material.Emissive})
        EXPECT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(half.material.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(half.material.Ambient.g, 0.2f);
    EXPECT_EQ(half.material.Power, 3.0f);
    EXPECT_EQ(half.sphereMap, 128);
    ASSERT_NE(half.texture, nullptr) << "found on disk beside the base path";
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(half.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits), 0xFF00FF00u);
    half.texture->UnlockRect(0);

    EXPECT_EQ(mesh.m_vMaterials[3].sphereMap, 0) << "mode 0x7F has no sphere-map bit";
    EXPECT_NE(mesh.m_vMaterials[3].texture, nullptr) << "a folder in the texture name is dropped";
    EXPECT_EQ(mesh.m_vMaterials[4].texture, nullptr);
    EXPECT_EQ(mesh.m_vMaterials[4].sphereMap, 128);

    // The slot after the missing texture was not reached: it holds the default material, not the file's.
    EXPECT_EQ(mesh.m_vMaterials[5].alpha, 1.0f);
    EXPECT_EQ(mesh.m_vMaterials[5].material.Diffuse.r, 1.0f);

    ASSERT_EQ(mesh.loaded.size(), 3u);
    EXPECT_EQ(mesh.loaded[0].first, 2);
    EXPECT_EQ(mesh.loaded[1].first, 3);
    EXPECT_EQ(mesh.loaded[2].first, 4);
    EXPECT_EQ(mesh.loaded[2].second, nullptr);
}

// Groups that list a triangle twice or one the model lacks, or a triangle naming a missing vertex, never write past
// the lists: each corner that exists is emitted once per listing, the rest is skipped.
TEST_F(SkinnedMeshOnDevice, GroupsListingTrianglesTheModelLacksAreEmittedSafely)
{
    zmvoMS3DModel model;
    add_square(model, 0, 0, 1, -1);
    const int broken = add_triangle(model, 0, 1, 99);
    add_group(model, {0, 1, 0, 1, 1, 7, static_cast<WORD>(broken)}, -1);
    add_material(model);
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    EXPECT_EQ(mesh.m_vVertices.size(), 15u);
    EXPECT_EQ(mesh.m_vFaceNormals.size(), 5u);
    EXPECT_EQ(mesh.m_vGroups[0].vertexCount, 15);
    D3DVERTEXBUFFER_DESC desc{};
    mesh.m_pVertexBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 15u * 32);
    for (const D3DXVECTOR3& n : mesh.m_vFaceNormals)
        EXPECT_TRUE(near3(n.x, n.y, n.z, D3DXVECTOR3(0, 0, -1))) << "clockwise seen from -z";
}

TEST_F(SkinnedMeshOnDevice, CreateFromModelRefusesWithoutAModelAndReleasesWhatItHeldBeforeARebuild)
{
    zmvoMS3DModel model;
    load(model, "zib-helmet.ms3d");
    zmvoSkinnedMesh mesh;
    EXPECT_EQ(mesh.CreateFromModel(device, nullptr, ".\\"), E_INVALIDARG);
    EXPECT_EQ(mesh.m_pDevice, nullptr);

    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    IDirect3DVertexBuffer9* old_plain = mesh.m_pVertexBuffer;
    IDirect3DVertexBuffer9* old_skin = mesh.m_pSkinVertexBuffer;
    IDirect3DTexture9* old_texture = mesh.m_vMaterials[1].texture;
    old_plain->AddRef();
    old_skin->AddRef();
    old_texture->AddRef();
    const ULONG plain_before = references(old_plain), skin_before = references(old_skin),
                texture_before = references(old_texture);
    EXPECT_EQ(mesh.CreateFromModel(device, nullptr, ".\\"), E_INVALIDARG);
    EXPECT_EQ(mesh.m_pVertexBuffer, old_plain) << "a refused call changes nothing";

    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);
    EXPECT_EQ(references(old_plain), plain_before - 1);
    EXPECT_EQ(references(old_skin), skin_before - 1);
    EXPECT_EQ(references(old_texture), texture_before - 1);
    old_plain->Release();
    old_skin->Release();
    old_texture->Release();
    // An empty model has nothing to put in a vertex buffer.
    zmvoMS3DModel empty;
    EXPECT_EQ(mesh.CreateFromModel(device, &empty, ".\\"), E_FAIL);
    EXPECT_EQ(mesh.m_pSkinVertexBuffer, nullptr);
    EXPECT_EQ(mesh.RenderSoftwareSkinned(), E_FAIL);
}

// A character's copy borrows the prototype's buffers, textures and effect without a reference, and its end takes
// nothing of the prototype with it.
TEST_F(SkinnedMeshOnDevice, ACopySharesThePrototypesDirect3DObjectsWithoutReferences)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    IDirect3DTexture9* texture = prototype.m_vMaterials[1].texture;
    const ULONG plain = references(prototype.m_pVertexBuffer), skin = references(prototype.m_pSkinVertexBuffer),
                picture = references(texture);
    {
        zmvoSkinnedMesh copy;
        copy = prototype;
        EXPECT_EQ(copy.m_pDevice, device);
        EXPECT_EQ(copy.m_pVertexBuffer, prototype.m_pVertexBuffer);
        EXPECT_EQ(copy.m_pSkinVertexBuffer, prototype.m_pSkinVertexBuffer);
        EXPECT_EQ(copy.m_pEffect, prototype.m_pEffect);
        EXPECT_EQ(copy.m_vMaterials[1].texture, texture);
        EXPECT_EQ(copy.m_fCurrentFrame, 0.0f);
        EXPECT_EQ(references(prototype.m_pVertexBuffer), plain);
        EXPECT_EQ(references(prototype.m_pSkinVertexBuffer), skin);
        EXPECT_EQ(references(texture), picture);
        // The copy's frame 0 was set without processor skinning: the shared buffer still holds the bind pose.
        const std::vector<MeshVertex> drawn = contents<MeshVertex>(prototype.m_pVertexBuffer);
        EXPECT_TRUE(same_vertex(drawn[0], prototype.m_vAnimatedVertices[0]));
    }
    EXPECT_EQ(references(prototype.m_pVertexBuffer), plain);
    EXPECT_EQ(references(prototype.m_pSkinVertexBuffer), skin);
    EXPECT_EQ(references(texture), picture);

    // The prototype still draws.
    light_one_lamp();
    look_from_side(180);
    frame([&] { EXPECT_EQ(prototype.RenderSoftwareSkinned(), S_OK); });
    EXPECT_GT(count(coverage()), 500u);
}

// A vertex on a bent joint lands where its joint's skin matrix puts it, on the processor as in the buffer the plain
// draw reads; a vertex whose joint does not exist stays where it is.
TEST_F(SkinnedMeshOnDevice, ProcessorSkinningMovesEachVertexByItsJointsSkinMatrix)
{
    zmvoMS3DModel model;
    add_two_joint_arm(model);
    const int tip = add_vertex(model, {20, 0, 0}, 1); // 10 beyond the arm joint
    const int a = add_vertex(model, {20, 1, 0}, 1);
    const int b = add_vertex(model, {21, 0, 0}, 1);
    add_triangle(model, tip, a, b, {1, 0, 0});
    const int r0 = add_vertex(model, {0, 0, 0}, 0);
    const int r1 = add_vertex(model, {0, 1, 0}, 0);
    const int r2 = add_vertex(model, {1, 0, 0}, 5); // a joint the skeleton lacks
    add_triangle(model, r0, r1, r2, {0, 1, 0});
    add_group(model, {0, 1}, 0);
    add_material(model);
    zmvoSkinnedMesh mesh;
    ASSERT_EQ(mesh.CreateFromModel(device, &model, ".\\"), S_OK);

    mesh.SetAnimationFrame(3.0f, true);
    // At frame 3 the arm is turned by 0.6 about z and stands at (12, 2, 3): its tip, 10 along its x axis, is at
    // (12 + 10 cos 0.6, 2 + 10 sin 0.6, 3), and a normal along x turns with it.
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    const MeshVertex& moved = mesh.m_vAnimatedVertices[0];
    EXPECT_TRUE(near3(moved.x, moved.y, moved.z, D3DXVECTOR3(12 + 10 * c, 2 + 10 * s, 3)));
    EXPECT_TRUE(near3(moved.nx, moved.ny, moved.nz, D3DXVECTOR3(c, s, 0)));
    for (int i = 0; i < 6; ++i)
    {
        const MeshVertex& bind = mesh.m_vVertices[i];
        const MeshVertex& out = mesh.m_vAnimatedVertices[i];
        const int joint = mesh.m_vVertexJoints[i];
        D3DXVECTOR3 p(&bind.x), n(&bind.nx);
        if (joint >= 0 && joint < 2)
        {
            D3DXVec3TransformCoord(&p, &p, &mesh.m_vJoints[joint].skinMatrix);
            D3DXVec3TransformNormal(&n, &n, &mesh.m_vJoints[joint].skinMatrix);
        }
        EXPECT_TRUE(near3(out.x, out.y, out.z, p)) << "vertex " << i;
        EXPECT_TRUE(near3(out.nx, out.ny, out.nz, n)) << "vertex " << i;
        EXPECT_EQ(out.u, bind.u);
        EXPECT_EQ(out.v, bind.v);
    }
    EXPECT_TRUE(same_vertex(mesh.m_vAnimatedVertices[5], mesh.m_vVertices[5]));
    std::vector<MeshVertex> drawn = contents<MeshVertex>(mesh.m_pVertexBuffer);
    ASSERT_EQ(drawn.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(same_vertex(drawn[i], mesh.m_vAnimatedVertices[i])) << "vertex " << i;

    // Flat normals: each corner starts from its triangle's face normal, which the arm's joint then turns.
    mesh.SetFlatNormals(TRUE);
    drawn = contents<MeshVertex>(mesh.m_pVertexBuffer);
    const D3DXVECTOR3 face = mesh.m_vFaceNormals[0];
    EXPECT_TRUE(near3(drawn[0].nx, drawn[0].ny, drawn[0].nz,
                      D3DXVECTOR3(face.x * c - face.y * s, face.x * s + face.y * c, face.z)));
    EXPECT_TRUE(near3(drawn[5].nx, drawn[5].ny, drawn[5].nz, mesh.m_vFaceNormals[1]));

    // At the bind pose the face normals go into the buffer unchanged, the same for a triangle's three corners.
    mesh.SetAnimationFrame(-1.0f, true);
    drawn = contents<MeshVertex>(mesh.m_pVertexBuffer);
    for (int i = 0; i < 6; ++i)
    {
        const D3DXVECTOR3& n = mesh.m_vFaceNormals[i / 3];
        EXPECT_TRUE(drawn[i].nx == n.x && drawn[i].ny == n.y && drawn[i].nz == n.z) << "vertex " << i;
        EXPECT_TRUE(near3(drawn[i].x, drawn[i].y, drawn[i].z, D3DXVECTOR3(&mesh.m_vVertices[i].x), 0));
    }
}

// The 0.04 skip and the flat-normal switch decide whether the shared plain buffer is rewritten at all.
TEST_F(SkinnedMeshOnDevice, OnlyAFrameThatMovedAndAFlatNormalChangeRewriteThePlainBuffer)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    zmvoSkinnedMesh copy;
    copy = prototype;

    // A marker in the buffer shows whether the next call wrote it.
    auto mark = [&] {
        void* data = nullptr;
        ASSERT_EQ(copy.m_pVertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
        const float marker = 12345.0f;
        std::memcpy(data, &marker, sizeof(marker));
        copy.m_pVertexBuffer->Unlock();
    };
    auto written = [&] { return contents<MeshVertex>(copy.m_pVertexBuffer)[0].x != 12345.0f; };

    struct Step
    {
        const char* what;
        std::function<void()> call;
        bool writes;
    } const steps[] = {
        {"flat normals off on a fresh copy", [&] { copy.SetFlatNormals(FALSE); }, false},
        {"frame 10 with skinning", [&] { copy.SetAnimationFrame(10.0f, true); }, true},
        {"frame 10.02 with skinning", [&] { copy.SetAnimationFrame(10.02f, true); }, false},
        {"frame 10.5 without skinning", [&] { copy.SetAnimationFrame(10.5f, false); }, false},
        {"frame 11 with skinning", [&] { copy.SetAnimationFrame(11.0f, true); }, true},
        {"flat normals on", [&] { copy.SetFlatNormals(TRUE); }, true},
        {"flat normals on again", [&] { copy.SetFlatNormals(TRUE); }, false},
        {"flat normals off", [&] { copy.SetFlatNormals(FALSE); }, true},
    };
    for (const Step& step : steps)
    {
        mark();
        step.call();
        EXPECT_EQ(written(), step.writes) << step.what;
    }
}
