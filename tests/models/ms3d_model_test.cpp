// The MS3D model loaded from the program's archives: counts, joints, keys and the parser's refusals.
#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoResourcePack.h"

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

// Loads models by entry name and resource number and holds them against the manifest, then gives
// ParseMS3D damaged or foreign bytes to see that a refusal leaves the model as it was. The bytes
// for those refusals come from entry_bytes, which unpacks them through a model that has already
// loaded, so LoadFromResource has to come first. The fixture is built anew for each test, which
// therefore reads its own manifest.
class MS3DModel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        manifest = load_manifest();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // manifest without checking it again.
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
    }

    // The unpacked bytes of an entry, through a model's own archive.
    std::vector<unsigned char> entry_bytes(const zmvoMS3DModel& model, const std::string& name)
    {
        std::vector<unsigned char> out(2000000);
        // The length goes in as the room available and comes back as the bytes written, which is
        // why the vector is trimmed to it afterwards. A failed extraction returns an empty vector,
        // which the callers notice by its size.
        unsigned long length = static_cast<unsigned long>(out.size());
        if (!const_cast<zmvoMS3DModel&>(model).ExtractFile(name.c_str(), out.data(), &length))
            return {};
        out.resize(length);
        return out;
    }

    Manifest manifest;
};

TEST_F(MS3DModel, FreshModelIsEmpty)
{
    zmvoMS3DModel model;
    EXPECT_EQ(model.GetNumTriangles(), 0);
    EXPECT_EQ(model.GetNumJoints(), 0);
    EXPECT_FLOAT_EQ(model.GetAnimationFPS(), 24.0f);
    EXPECT_EQ(model.GetTotalFrames(), 0);
    // -1 stands for no resource yet. LoadFromResource replaces it with the number it was asked
    // for, even when the load fails.
    EXPECT_EQ(model.m_iResourceId, -1);
    std::vector<unsigned char> out(100);
    unsigned long length = 100;
    EXPECT_FALSE(model.ExtractFile("Zib_05.ms3d", out.data(), &length)) << "a model from no archive finds nothing";
}

TEST_F(MS3DModel, EachModelLoadsWithItsManifestFigures)
{
    int models = 0;
    for (const ManifestEntry& e : manifest.entries)
    {
        auto it = manifest.models.find(e.name);
        // Entries without a model record, such as the textures, are not models and are passed over
        // here.
        if (it == manifest.models.end())
            continue;
        ++models;
        const ManifestModel& want = it->second;
        zmvoMS3DModel model;
        ASSERT_TRUE(model.LoadFromResource(e.name.c_str(), e.resource)) << e.name;
        EXPECT_EQ(model.m_iResourceId, e.resource);
        EXPECT_EQ(model.GetNumVertices(), want.number("vertices")) << e.name;
        EXPECT_EQ(model.GetNumTriangles(), want.number("triangles")) << e.name;
        EXPECT_EQ(model.GetNumGroups(), want.number("groups")) << e.name;
        EXPECT_EQ(model.GetNumMaterials(), want.number("materials")) << e.name;
        EXPECT_EQ(model.GetNumJoints(), want.number("joints")) << e.name;
        EXPECT_FLOAT_EQ(model.GetAnimationFPS(), static_cast<float>(want.number("fps"))) << e.name;
        EXPECT_EQ(model.GetTotalFrames(), want.number("total_frames")) << e.name;

        // The accessors leave the pointer alone when the index is out of range, so it must start
        // as null for the check below to catch a missing group.
        const Ms3dGroup* group = nullptr;
        model.GetGroup(0, &group);
        ASSERT_NE(group, nullptr);
        // Each model keeps all its triangles in its first group, drawn with material 0. The stored
        // count and the length of the index list must both agree with the model's total.
        EXPECT_EQ(group->numtriangles, model.GetNumTriangles());
        EXPECT_EQ(group->triangleIndices.size(), static_cast<size_t>(model.GetNumTriangles()));
        EXPECT_EQ(group->materialIndex, 0);
        const Ms3dMaterial* material = nullptr;
        model.GetMaterial(0, &material);
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->texture, want.fields.at("texture").c_str());
        EXPECT_FLOAT_EQ(material->transparency, 1.0f);
        // The texture the material names is an entry of the model's own archive.
        const ManifestEntry* tex = manifest.entry(material->texture);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->resource, e.resource);
        EXPECT_EQ(entry_bytes(model, material->texture).size(), tex->unpacked);

        // This must stop the test on a mismatch, because the loop below uses the model's joint
        // count to index the manifest's list.
        ASSERT_EQ(want.joints.size(), static_cast<size_t>(model.GetNumJoints()));
        for (int j = 0; j < model.GetNumJoints(); ++j)
        {
            const Ms3dJoint* joint = nullptr;
            model.GetJoint(j, &joint);
            ASSERT_NE(joint, nullptr);
            EXPECT_STREQ(joint->name, want.joints[j].first.c_str());
            EXPECT_STREQ(joint->parentName, want.joints[j].second.c_str());
            // Looking the name up gives back the same index only if no other joint found earlier
            // shares it, so this also checks that names are unique within a model.
            EXPECT_EQ(model.FindJointByName(joint->name), j);
            // The manifest has one key count per model, so every joint of a model must carry the
            // same number of rotation keys, and likewise of position keys.
            EXPECT_EQ(joint->numKeyFramesRot, want.number("rotation_keys")) << joint->name;
            EXPECT_EQ(joint->numKeyFramesTrans, want.number("position_keys")) << joint->name;
            EXPECT_EQ(joint->keyFramesRot.size(), joint->numKeyFramesRot);
            EXPECT_EQ(joint->keyFramesTrans.size(), joint->numKeyFramesTrans);
        }
        for (int v = 0; v < model.GetNumVertices(); ++v)
        {
            const Ms3dVertex* vertex = nullptr;
            model.GetVertex(v, &vertex);
            ASSERT_NE(vertex, nullptr);
            EXPECT_GE(vertex->boneId, want.number("min_bone"));
            EXPECT_LE(vertex->boneId, want.number("max_bone"));
        }
    }
    // Without this count the loop would pass having compared nothing if no entry name matched a
    // model record.
    EXPECT_EQ(models, 4);
}

TEST_F(MS3DModel, HeadJointByNameWithLetterCase)
{
    zmvoMS3DModel zib;
    ASSERT_TRUE(zib.LoadFromResource("Zib_05.ms3d", 121));
    // Drawing code that places the helmet and the lantern uses joints 6 and 20 by number, so a
    // change of joint order shows up here first.
    EXPECT_EQ(zib.FindJointByName("Bip01 Head"), 6);
    EXPECT_EQ(zib.FindJointByName("bip01 head"), -1);
    EXPECT_EQ(zib.FindJointByName("Bip01 Head "), -1);
    zmvoMS3DModel mavo;
    ASSERT_TRUE(mavo.LoadFromResource("Mavo_06.ms3d", 128));
    EXPECT_EQ(mavo.FindJointByName("Bip01 Head"), 6);
    EXPECT_EQ(mavo.FindJointByName("Bip01 R Finger01"), 20);
}

TEST_F(MS3DModel, AccessorsOutOfRangeLeaveTheOutParameter)
{
    zmvoMS3DModel zib;
    ASSERT_TRUE(zib.LoadFromResource("Zib_05.ms3d", 121));
    // The address of this local vertex can't come from the model, so finding it unchanged proves
    // that nothing was written, not even null.
    const Ms3dVertex sentinel_vertex{};
    // One index below the range, the first one past its end, and one so large that multiplying it
    // by an element size would overflow 32 bits.
    const int bad[] = {-1, zib.GetNumVertices(), 1 << 30};
    for (int i : bad)
    {
        const Ms3dVertex* v = &sentinel_vertex;
        zib.GetVertex(i, &v);
        EXPECT_EQ(v, &sentinel_vertex) << i;
    }
    const Ms3dJoint* j = nullptr;
    zib.GetJoint(zib.GetNumJoints(), &j);
    EXPECT_EQ(j, nullptr);
    const Ms3dTriangle* t = nullptr;
    zib.GetTriangle(-1, &t);
    EXPECT_EQ(t, nullptr);
    const Ms3dGroup* g = nullptr;
    // This model has a single group, so index 1 is already the first one past the end.
    zib.GetGroup(1, &g);
    EXPECT_EQ(g, nullptr);
}

TEST_F(MS3DModel, JpegGivenToTheParserChangesNothing)
{
    zmvoMS3DModel zib;
    ASSERT_TRUE(zib.LoadFromResource("Zib_05.ms3d", 121));
    std::vector<unsigned char> jpeg = entry_bytes(zib, ".\\ZibsZib-low-256x256.jpg");
    // The size is asserted first because the next line reads a byte. A JPEG starts with 0xFF,
    // which confirms that the picture was really unpacked.
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    // The figures are taken from a model already filled, so a parser that cleared or overwrote it
    // before refusing the data would be caught.
    const int triangles = zib.GetNumTriangles(), joints = zib.GetNumJoints(), frames = zib.GetTotalFrames();
    EXPECT_FALSE(zib.ParseMS3D(jpeg.data(), static_cast<unsigned long>(jpeg.size())));
    EXPECT_EQ(zib.GetNumTriangles(), triangles);
    EXPECT_EQ(zib.GetNumJoints(), joints);
    EXPECT_EQ(zib.GetTotalFrames(), frames);
}

TEST_F(MS3DModel, WrongVersionIsRefused)
{
    zmvoMS3DModel zib;
    ASSERT_TRUE(zib.LoadFromResource("Zib_05.ms3d", 121));
    std::vector<unsigned char> bytes = entry_bytes(zib, "Zib_05.ms3d");
    ASSERT_GT(bytes.size(), 14u);
    // The version follows the 10-byte signature, low byte first, so this changes the number to 3
    // and leaves the signature intact.
    bytes[10] = 3;
    zmvoMS3DModel other;
    EXPECT_FALSE(other.ParseMS3D(bytes.data(), static_cast<unsigned long>(bytes.size())));
    EXPECT_EQ(other.GetNumTriangles(), 0);
}

TEST_F(MS3DModel, FileCutShortIsRefusedAndChangesNothing)
{
    zmvoMS3DModel zib;
    ASSERT_TRUE(zib.LoadFromResource("Zib_05.ms3d", 121));
    std::vector<unsigned char> bytes = entry_bytes(zib, "Zib_05.ms3d");
    // The target is a different model from the bytes it is given: it has one joint where the Zib
    // has at least seven, so a partly applied parse would show in the counts.
    zmvoMS3DModel helmet;
    ASSERT_TRUE(helmet.LoadFromResource("zib-helmet.ms3d", 143));
    const int helmet_triangles = helmet.GetNumTriangles();
    // Cuts inside each part of the file: vertices, triangles, groups, materials, animation, joints, last key.
    const size_t trailer = 20;
    // 13 bytes end inside the 14-byte header and 15 inside the vertex count after it. The last cut
    // takes one byte more than the trailer, so the final key is incomplete.
    const size_t cuts[] = {13, 15, 2000, bytes.size() / 3, bytes.size() / 2, bytes.size() - trailer - 1};
    for (size_t cut : cuts)
    {
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(helmet.ParseMS3D(part.data(), static_cast<unsigned long>(part.size()))) << cut;
        EXPECT_EQ(helmet.GetNumTriangles(), helmet_triangles) << cut;
        EXPECT_EQ(helmet.GetNumJoints(), 1) << cut;
    }
    // Without the trailer the file is still whole.
    EXPECT_TRUE(helmet.ParseMS3D(bytes.data(), static_cast<unsigned long>(bytes.size() - trailer)));
    // A parse that succeeds replaces the old contents: the helmet object now has the Zib's
    // triangles.
    EXPECT_EQ(helmet.GetNumTriangles(), zib.GetNumTriangles());
}

TEST_F(MS3DModel, MissingResourceAndNonModelEntry)
{
    zmvoMS3DModel missing;
    EXPECT_FALSE(missing.LoadFromResource("Zib_05.ms3d", 999));
    // The number is kept although no such resource exists, so m_iResourceId does not tell whether
    // a load succeeded.
    EXPECT_EQ(missing.m_iResourceId, 999);
    EXPECT_EQ(missing.GetNumTriangles(), 0);
    zmvoMS3DModel absent_entry;
    // Here the archive exists but the entry does not, and that is enough for the load to fail.
    EXPECT_FALSE(absent_entry.LoadFromResource("Zib_06.ms3d", 121));
    // An entry that unpacks but is no model counts as loaded and leaves the model empty.
    zmvoMS3DModel picture;
    // The result reports the unpacking, not the parsing, so a caller has to look at the counts to
    // know whether it got a model.
    EXPECT_TRUE(picture.LoadFromResource(".\\ZibsZib-low-256x256.jpg", 121));
    EXPECT_EQ(picture.GetNumTriangles(), 0);
    EXPECT_FLOAT_EQ(picture.GetAnimationFPS(), 24.0f);
}

} // namespace
