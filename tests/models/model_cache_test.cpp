// The model cache without a device: one model and one prototype per name, filled once, found by the exact name.
#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoModelCache.h"
#include "models/zmvoSkinnedMesh.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

class ModelCache : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        manifest = load_manifest();
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
    }

    int resource_of(const std::string& name) const
    {
        const ManifestEntry* entry = manifest.entry(name);
        return entry ? entry->resource : -1;
    }

    Manifest manifest;
    zmvoModelCache cache; // its models and prototypes are never deleted, here as in the program
};

} // namespace

TEST_F(ModelCache, AnEmptyCacheFindsNothing)
{
    EXPECT_EQ(cache.FindMesh("Zib_05.ms3d"), nullptr);
    EXPECT_EQ(cache.FindModel("Zib_05.ms3d"), nullptr);
    EXPECT_EQ(cache.FindModel(""), nullptr);
    EXPECT_EQ(cache.FindModel(nullptr), nullptr);
}

// The program's one cache exists from static initialisation on, empty until start-up fills it.
TEST_F(ModelCache, TheProgramsCacheIsThereFromTheStart)
{
    ASSERT_NE(swModelCache.Get(), nullptr);
    EXPECT_TRUE(swModelCache->m_mapModels.empty());
    EXPECT_TRUE(swModelCache->m_mapMeshes.empty());
}

// Every model of the program under its name, read from its resource; without a device the prototype is stored
// all the same, empty.
TEST_F(ModelCache, AddModelStoresTheModelReadFromItsResourceAndAPrototype)
{
    for (const char* name : {"Zib_05.ms3d", "zib-helmet.ms3d", "lantern.ms3d", "Mavo_06.ms3d"})
    {
        SCOPED_TRACE(name);
        ASSERT_GT(resource_of(name), 0);
        cache.AddModel(nullptr, name, resource_of(name));
        const zmvoMS3DModel* model = cache.FindModel(name);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetNumVertices(), manifest.models[name].number("vertices"));
        EXPECT_EQ(model->GetNumJoints(), manifest.models[name].number("joints"));
        const zmvoSkinnedMesh* mesh = cache.FindMesh(name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_pDevice, nullptr);
        EXPECT_EQ(mesh->GetNumGroups(), 0) << "no device, no construction";
    }
    EXPECT_EQ(cache.m_mapModels.size(), 4u);
    EXPECT_EQ(cache.m_mapMeshes.size(), 4u);
}

// A second fill of a name finds its prototype and reads nothing: a model marked after the first fill keeps the
// mark, which reading the resource again would overwrite.
TEST_F(ModelCache, ANameIsFilledOnceAndItsResourceReadOnce)
{
    const int zib = resource_of("Zib_05.ms3d");
    cache.AddModel(nullptr, "Zib_05.ms3d", zib);
    zmvoMS3DModel* model = cache.FindModel("Zib_05.ms3d");
    zmvoSkinnedMesh* mesh = cache.FindMesh("Zib_05.ms3d");
    ASSERT_TRUE(model && mesh);
    model->m_iResourceId = 4242;
    model->m_vVertices.clear();
    cache.AddModel(nullptr, "Zib_05.ms3d", zib);
    EXPECT_EQ(cache.FindModel("Zib_05.ms3d"), model);
    EXPECT_EQ(cache.FindMesh("Zib_05.ms3d"), mesh);
    EXPECT_EQ(model->m_iResourceId, 4242);
    EXPECT_TRUE(model->m_vVertices.empty());
    EXPECT_EQ(cache.m_mapModels.size(), 1u);
    EXPECT_EQ(cache.m_mapMeshes.size(), 1u);
}

// Names are exact: another letter case, a prefix or a longer name is another name.
TEST_F(ModelCache, LookupsCompareTheWholeNameLetterCaseIncluded)
{
    cache.AddModel(nullptr, "Zib_05.ms3d", resource_of("Zib_05.ms3d"));
    ASSERT_NE(cache.FindMesh("Zib_05.ms3d"), nullptr);
    for (const char* other : {"zib_05.ms3d", "ZIB_05.MS3D", "Zib_05", "Zib_05.ms3d ", "Zib_05.ms3dx"})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(cache.FindMesh(other), nullptr);
        EXPECT_EQ(cache.FindModel(other), nullptr);
    }
    // A name far past any buffer's length is compared whole, not cut.
    const std::string long_name = std::string(300, 'x');
    EXPECT_TRUE(cache.InsertModel(long_name.c_str(), new zmvoMS3DModel));
    EXPECT_NE(cache.FindModel(long_name.c_str()), nullptr);
    EXPECT_EQ(cache.FindModel(long_name.substr(0, 256).c_str()), nullptr);
}

// A model that does not load is stored all the same, empty, and so is its prototype.
TEST_F(ModelCache, AModelThatDoesNotLoadIsStoredEmpty)
{
    cache.AddModel(nullptr, "missing.ms3d", resource_of("Zib_05.ms3d"));
    const zmvoMS3DModel* model = cache.FindModel("missing.ms3d");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetNumVertices(), 0);
    EXPECT_NE(cache.FindMesh("missing.ms3d"), nullptr);
}

// Insertion takes a name once.
TEST_F(ModelCache, InsertingUnderANamePresentKeepsTheFirst)
{
    zmvoMS3DModel* first = new zmvoMS3DModel;
    zmvoMS3DModel* second = new zmvoMS3DModel;
    EXPECT_TRUE(cache.InsertModel("a.ms3d", first));
    EXPECT_FALSE(cache.InsertModel("a.ms3d", second));
    EXPECT_EQ(cache.FindModel("a.ms3d"), first);
    delete second;
    zmvoSkinnedMesh* mesh = new zmvoSkinnedMesh;
    EXPECT_TRUE(cache.InsertMesh("a.ms3d", mesh));
    EXPECT_FALSE(cache.InsertMesh("a.ms3d", mesh));
    EXPECT_FALSE(cache.InsertMesh(nullptr, mesh));
}
