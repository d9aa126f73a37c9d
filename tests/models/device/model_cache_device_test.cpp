// The model cache on a real device: prototypes with their buffers, textures and effect made once per name, a
// prototype rebuilt from a model already cached, and a process that ends with every prototype still alive.
#include "models/device/mesh_scene.h"
#include "models/support/tiny_model.h"
#include "models/zmvoModelCache.h"

using namespace zmvo_test;

namespace
{

class ModelCacheOnADevice : public MeshScene
{
  protected:
    int resource_of(const std::string& name) const
    {
        const ManifestEntry* entry = manifest.entry(name);
        return entry ? entry->resource : -1;
    }

    // Every name the program fills, in the order its start-up fills them.
    void fill_as_start_up_does(zmvoModelCache& cache)
    {
        for (const char* name : {"Zib_05.ms3d", "zib-helmet.ms3d", "lantern.ms3d", "Mavo_06.ms3d"})
            cache.AddModel(device, name, resource_of(name));
    }

    zmvoModelCache cache;
};

} // namespace

// A second character of a kind finds the prototype: nothing is loaded or made again.
TEST_F(ModelCacheOnADevice, EachNameGetsOnePrototypeWithItsDeviceObjectsAndEffect)
{
    fill_as_start_up_does(cache);
    for (const char* name : {"Zib_05.ms3d", "zib-helmet.ms3d", "lantern.ms3d", "Mavo_06.ms3d"})
    {
        SCOPED_TRACE(name);
        zmvoSkinnedMesh* mesh = cache.FindMesh(name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_pModel, cache.FindModel(name));
        EXPECT_EQ(static_cast<long>(mesh->m_vVertices.size()), 3 * manifest.models[name].number("triangles"));
        EXPECT_NE(mesh->m_pSkinVertexBuffer, nullptr);
        EXPECT_NE(mesh->m_pVertexBuffer, nullptr);
        ASSERT_EQ(mesh->m_vMaterials.size(), 2u);
        EXPECT_NE(mesh->m_vMaterials[1].texture, nullptr) << "the texture from the model's archive";
        EXPECT_NE(mesh->m_pEffect, nullptr) << "every prototype gets the effect";

        IDirect3DVertexBuffer9* buffer = mesh->m_pSkinVertexBuffer;
        ID3DXEffect* effect = mesh->m_pEffect;
        const ULONG held = references(buffer);
        cache.AddModel(device, name, resource_of(name));
        EXPECT_EQ(cache.FindMesh(name), mesh);
        EXPECT_EQ(mesh->m_pSkinVertexBuffer, buffer);
        EXPECT_EQ(mesh->m_pEffect, effect);
        EXPECT_EQ(references(buffer), held);
    }
    EXPECT_EQ(cache.m_mapMeshes.size(), 4u);
}

// With the model cached and no prototype yet, the prototype is built from the cached model, not from the
// resource: a small model of our own stored under the Zib's name is what the prototype shows.
TEST_F(ModelCacheOnADevice, APrototypeIsRebuiltFromTheCachedModelWithoutTheResource)
{
    zmvoMS3DModel* own = new zmvoMS3DModel;
    add_two_joint_arm(*own);
    const int a = add_vertex(*own, {0, 0, 0}, 0), b = add_vertex(*own, {1, 0, 0}, 1),
              c = add_vertex(*own, {0, 1, 0}, 1);
    add_triangle(*own, a, b, c);
    add_group(*own, {0}, -1);
    ASSERT_TRUE(cache.InsertModel("Zib_05.ms3d", own));
    cache.AddModel(device, "Zib_05.ms3d", resource_of("Zib_05.ms3d"));
    EXPECT_EQ(cache.FindModel("Zib_05.ms3d"), own);
    EXPECT_EQ(own->GetNumVertices(), 3) << "the resource was not read into the cached model";
    zmvoSkinnedMesh* mesh = cache.FindMesh("Zib_05.ms3d");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_pModel, own);
    EXPECT_EQ(mesh->m_vVertices.size(), 3u);
    EXPECT_EQ(mesh->m_vJoints.size(), 2u);
    EXPECT_NE(mesh->m_pEffect, nullptr);
}

// The cache never releases what its prototypes hold. The engine releases the device at shut-down, and the process
// then ends with every prototype, texture and effect alive: that must end cleanly, and so must a process that
// ends without releasing its device at all. Each case runs in a process of its own.
TEST_F(ModelCacheOnADevice, AProcessEndsCleanlyWithThePrototypesAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool release_device : {true, false})
    {
        SCOPED_TRACE(release_device ? "the device released first" : "the device never released");
        EXPECT_EXIT(
            {
                fill_as_start_up_does(*swModelCache.Get());
                zmvoSkinnedMesh* zibs = new zmvoSkinnedMesh[3];
                for (int i = 0; i < 3; ++i)
                    zibs[i] = *swModelCache->FindMesh("Zib_05.ms3d");
                const D3DXVECTOR4 lamp(0, 0, 0, 1);
                frame([&] { zibs[0].Render(&lamp, 1); });
                delete[] zibs;
                if (release_device)
                    window.close();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
