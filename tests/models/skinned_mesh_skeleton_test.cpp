// The skinned mesh's skeleton without a device: bind poses, baked keys, frames between and outside the keys, the
// 0.04-frame skip, roots, joint look-up, the copy, and the texture path; on our generated models and tiny ones.
#include "models/manifest.h"
#include "models/support/tiny_model.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoSkinnedMesh.h"
#include "shell/zmvoLog.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include <d3dx9.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

// Rows of a rotation about z by a (row vectors: x turns towards y) with the translation row t.
D3DXMATRIX turned_about_z(float a, D3DXVECTOR3 t)
{
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1);
}

// Rotation about x, then y, then z, with a translation row: the joint matrix by its definition.
D3DXMATRIX euler(const float* angles, const float* t)
{
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, angles[0]);
    D3DXMatrixRotationY(&ry, angles[1]);
    D3DXMatrixRotationZ(&rz, angles[2]);
    D3DXMATRIX m = rx * ry * rz;
    m._41 = t[0];
    m._42 = t[1];
    m._43 = t[2];
    return m;
}

::testing::AssertionResult matrix_near(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float rotation_tolerance,
                                       float translation_tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float tolerance = r == 3 ? translation_tolerance : rotation_tolerance;
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tolerance))
                return ::testing::AssertionFailure() << "element _" << r + 1 << c + 1 << " is " << actual.m[r][c]
                                                     << ", expected " << expected.m[r][c];
        }
    return ::testing::AssertionSuccess();
}

D3DXMATRIX identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

bool same_bits(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A mesh whose skeleton is built from the model the way CreateFromModel builds it, without a device.
void build_skeleton(zmvoSkinnedMesh& mesh, zmvoMS3DModel& model)
{
    mesh.m_pModel = &model;
    mesh.BuildSkeleton();
    mesh.SetAnimationFrame(-1.0f, false);
}

class SkinnedMeshSkeleton : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        manifest = load_manifest();
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
    }

    // One of our generated models, loaded from its archive resource.
    void load(zmvoMS3DModel& model, const std::string& name)
    {
        const ManifestEntry* entry = manifest.entry(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(model.LoadFromResource(name.c_str(), entry->resource)) << name;
        ASSERT_EQ(model.GetNumJoints(), manifest.models[name].number("joints")) << name;
    }

    Manifest manifest;
};

const char* const kCharacters[] = {"Zib_05.ms3d", "Mavo_06.ms3d", "zib-helmet.ms3d"};

} // namespace

TEST(SkinnedMeshJointMatrix, TurnsAboutXThenYThenZAndSetsTheTranslationRow)
{
    const float a = 0.3f, b = -0.7f, c = 1.1f;
    D3DXMATRIX m;
    BuildJointMatrix(&m, D3DXVECTOR3(a, b, c), D3DXVECTOR3(5, 6, 7));
    // The elements of Rx Ry Rz that tell the order apart.
    EXPECT_NEAR(m._13, -std::sin(b), 1e-6f);
    EXPECT_NEAR(m._23, std::sin(a) * std::cos(b), 1e-6f);
    EXPECT_NEAR(m._33, std::cos(a) * std::cos(b), 1e-6f);
    EXPECT_NEAR(m._11, std::cos(b) * std::cos(c), 1e-6f);
    EXPECT_NEAR(m._12, std::cos(b) * std::sin(c), 1e-6f);
    EXPECT_EQ(m._41, 5.0f);
    EXPECT_EQ(m._42, 6.0f);
    EXPECT_EQ(m._43, 7.0f);
    EXPECT_EQ(m._14, 0.0f);
    EXPECT_EQ(m._24, 0.0f);
    EXPECT_EQ(m._34, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
}

TEST_F(SkinnedMeshSkeleton, BindPoseGivesIdentitySkinMatricesAndTheBindMatricesAsJointTransforms)
{
    for (const char* name : kCharacters)
    {
        SCOPED_TRACE(name);
        zmvoMS3DModel model;
        load(model, name);
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, model);
        ASSERT_EQ(mesh.m_vJoints.size(), static_cast<size_t>(model.GetNumJoints()));
        EXPECT_EQ(mesh.m_fCurrentFrame, -1.0f);
        for (size_t j = 0; j < mesh.m_vJoints.size(); ++j)
        {
            const MeshJoint& joint = mesh.m_vJoints[j];
            EXPECT_TRUE(matrix_near(joint.skinMatrix, identity(), 1e-5f, 1e-3f)) << "joint " << j;
            D3DXMATRIX product = joint.bindAbsolute * joint.inverseBind;
            EXPECT_TRUE(matrix_near(product, identity(), 1e-5f, 1e-3f)) << "joint " << j;
            const D3DXMATRIX* transform = nullptr;
            ASSERT_TRUE(mesh.GetJointTransform(static_cast<int>(j), &transform));
            EXPECT_EQ(transform, &joint.currentAbsolute);
            EXPECT_TRUE(same_bits(*transform, joint.bindAbsolute)) << "joint " << j;
        }
    }
}

TEST_F(SkinnedMeshSkeleton, ParentsAndBindPosesFollowTheModelsHierarchy)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);
    const auto& joints = manifest.models["Zib_05.ms3d"].joints;
    ASSERT_EQ(joints.size(), mesh.m_vJoints.size());
    for (size_t j = 0; j < joints.size(); ++j)
    {
        const MeshJoint& joint = mesh.m_vJoints[j];
        const int expected_parent = joints[j].second.empty() ? -1 : model.FindJointByName(joints[j].second.c_str());
        EXPECT_EQ(joint.parent, expected_parent) << joints[j].first;
        const Ms3dJoint* source = nullptr;
        model.GetJoint(static_cast<int>(j), &source);
        EXPECT_TRUE(matrix_near(joint.bindLocal, euler(source->rotation, source->position), 1e-6f, 1e-4f));
        const D3DXMATRIX expected_absolute =
            expected_parent < 0 ? joint.bindLocal : joint.bindLocal * mesh.m_vJoints[expected_parent].bindAbsolute;
        EXPECT_TRUE(matrix_near(joint.bindAbsolute, expected_absolute, 1e-6f, 1e-4f)) << joints[j].first;
    }
}

// A baked key is the file's key, as a joint matrix, times the joint's bindLocal; its frame is its time x fps.
TEST_F(SkinnedMeshSkeleton, BakedKeyIsTheKeyTimesTheBindLocal)
{
    for (const char* name : {"Zib_05.ms3d", "Mavo_06.ms3d"})
    {
        SCOPED_TRACE(name);
        zmvoMS3DModel model;
        load(model, name);
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, model);
        const UINT keys = static_cast<UINT>(manifest.models[name].number("rotation_keys"));
        for (size_t j = 0; j < mesh.m_vJoints.size(); ++j)
        {
            const MeshJoint& joint = mesh.m_vJoints[j];
            ASSERT_EQ(joint.rotationKeyCount, keys);
            ASSERT_EQ(joint.positionKeyCount, keys);
            const Ms3dJoint* source = nullptr;
            model.GetJoint(static_cast<int>(j), &source);
            for (UINT k : {0u, 1u, keys / 2, keys - 1})
            {
                const Ms3dKeyframe& rk = source->keyFramesRot[k];
                const Ms3dKeyframe& pk = source->keyFramesTrans[k];
                const D3DXMATRIX expected = euler(rk.key, pk.key) * joint.bindLocal;
                D3DXMATRIX baked;
                D3DXMatrixRotationQuaternion(&baked, &joint.rotationKeys[k].rotation);
                baked._41 = joint.positionKeys[k].position.x;
                baked._42 = joint.positionKeys[k].position.y;
                baked._43 = joint.positionKeys[k].position.z;
                EXPECT_TRUE(matrix_near(baked, expected, 1e-5f, 1e-3f)) << "joint " << j << " key " << k;
                EXPECT_EQ(joint.rotationKeys[k].frame, rk.time * model.GetAnimationFPS());
                EXPECT_EQ(joint.positionKeys[k].frame, joint.rotationKeys[k].frame);
            }
        }
    }
}

// Keys at frames 2 and 4: between them the rotation is slerped and the position interpolated; at a key the pose is
// exactly that key's; before the first and after the last the joint is in its bind pose.
TEST(SkinnedMeshAnimation, AFrameBetweenTwoKeysInterpolatesAndOneOutsideThemGivesTheBindPose)
{
    zmvoMS3DModel model;
    add_two_joint_arm(model);
    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);
    const D3DXMATRIX bind = turned_about_z(0, {10, 0, 0});
    ASSERT_TRUE(matrix_near(mesh.m_vJoints[1].bindLocal, bind, 0, 0));

    struct Case
    {
        float frame;
        D3DXMATRIX local;
    } const cases[] = {
        {2.0f, turned_about_z(0.2f, {11, 0, 0})}, // t = 0: key 0 (its move along the bind axes plus the bind's 10)
        {3.0f, turned_about_z(0.6f, {12, 2, 3})}, // t = 0.5
        {3.5f, turned_about_z(0.8f, {12.5f, 3, 4.5f})},
        {4.0f, turned_about_z(1.0f, {13, 4, 6})}, // t = 1: key 1
        {1.0f, bind},                             // before the first key
        {0.0f, bind},
        {4.5f, bind}, // past the last key: the bind pose, not the last key's
        {100.0f, bind},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frame);
        mesh.SetAnimationFrame(c.frame, false);
        EXPECT_EQ(mesh.m_fCurrentFrame, c.frame);
        const MeshJoint& arm = mesh.m_vJoints[1];
        EXPECT_TRUE(matrix_near(arm.currentLocal, c.local, 1e-5f, 1e-4f));
        EXPECT_TRUE(matrix_near(arm.currentAbsolute, c.local, 1e-5f, 1e-4f)) << "the root stays at the origin";
        EXPECT_TRUE(matrix_near(arm.skinMatrix, arm.inverseBind * c.local, 1e-5f, 1e-4f));
        EXPECT_TRUE(matrix_near(mesh.m_vJoints[0].currentAbsolute, identity(), 0, 0)) << "the root has no keys";
    }
}

TEST_F(SkinnedMeshSkeleton, AFramePastTheLastKeyPutsEveryJointOfTheCharactersIntoItsBindPose)
{
    for (const char* name : {"Zib_05.ms3d", "Mavo_06.ms3d"})
    {
        SCOPED_TRACE(name);
        zmvoMS3DModel model;
        load(model, name);
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, model);
        const MeshJoint& root = mesh.m_vJoints[0];
        const float last = root.rotationKeys[root.rotationKeyCount - 1].frame;

        // Mid-animation the pose is no bind pose: the check below can tell them apart.
        mesh.SetAnimationFrame(root.rotationKeys[root.rotationKeyCount / 2].frame, false);
        int moved = 0;
        for (const MeshJoint& joint : mesh.m_vJoints)
            moved += matrix_near(joint.skinMatrix, identity(), 1e-3f, 1e-2f) ? 0 : 1;
        EXPECT_GT(moved, 0);

        mesh.SetAnimationFrame(last + 0.5f, false);
        for (size_t j = 0; j < mesh.m_vJoints.size(); ++j)
        {
            EXPECT_TRUE(same_bits(mesh.m_vJoints[j].currentLocal, mesh.m_vJoints[j].bindLocal)) << "joint " << j;
            EXPECT_TRUE(matrix_near(mesh.m_vJoints[j].skinMatrix, identity(), 1e-5f, 1e-3f)) << "joint " << j;
        }
    }
}

// The skip compares with the frame last set; negative frames (the bind pose) always apply.
TEST(SkinnedMeshAnimation, AFrameWithin004OfTheCurrentOneChangesNothing)
{
    zmvoMS3DModel model;
    add_two_joint_arm(model);
    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);

    struct Case
    {
        float current, next;
        bool applied;
    } const cases[] = {
        {3.0f, 3.02f, false}, {3.0f, 2.97f, false}, {3.0f, 3.05f, true}, {3.0f, 3.5f, true},
        {0.0f, 0.03f, false}, {-1.0f, 0.02f, true}, {3.0f, -1.0f, true}, {-1.0f, -1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.current << " then " << c.next);
        // Away first, so that the current frame is freshly set whatever the case before left.
        mesh.SetAnimationFrame(c.current < 0 ? 3.0f : -1.0f, false);
        mesh.SetAnimationFrame(c.current, false);
        // A pose written by hand shows whether the next call recomputes.
        MeshJoint& arm = mesh.m_vJoints[1];
        arm.currentAbsolute = D3DXMATRIX(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        mesh.SetAnimationFrame(c.next, false);
        EXPECT_EQ(mesh.m_fCurrentFrame, c.applied ? c.next : c.current);
        EXPECT_EQ(arm.currentAbsolute._11 == 9.0f, !c.applied);
    }
}

// A parent must be listed before its child for the poses to be computed in one pass; any other is a root.
TEST(SkinnedMeshSkeletonRoots, AJointWhoseParentIsNotListedBeforeItIsARoot)
{
    zmvoMS3DModel model;
    model.m_fAnimationFPS = 4.0f;
    add_joint(model, "early child", "late parent", {0, 0, 0.5f}, {1, 2, 3}); // its parent comes after it
    add_joint(model, "late parent", "", {0, 0, 0}, {100, 0, 0});
    add_joint(model, "narcissus", "narcissus", {0, 0, 0}, {0, 50, 0}); // its own parent
    add_joint(model, "orphan", "nobody", {0, 0, 0}, {0, 0, 70});       // a parent that does not exist
    add_joint(model, "child", "late parent", {0, 0, 0}, {5, 0, 0});    // an ordinary child
    for (int j : {0, 2, 4})
        set_keys(model, j, {{0.5f, {0, 0, 0}}, {1.0f, {0, 0, 0}}}, {{0.5f, {1, 0, 0}}, {1.0f, {1, 0, 0}}});

    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);
    const int expected_parents[] = {-1, -1, -1, -1, 1};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(mesh.m_vJoints[j].parent, expected_parents[j]) << model.m_vJoints[j].name;
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[0].bindAbsolute, mesh.m_vJoints[0].bindLocal, 0, 0));
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[2].bindAbsolute, turned_about_z(0, {0, 50, 0}), 0, 0));
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[4].bindAbsolute, turned_about_z(0, {105, 0, 0}), 0, 0));

    // At a keyed frame every root stands on its own and the child follows its parent.
    mesh.SetAnimationFrame(3.0f, false);
    // The early child's key moves it by 1 along its own bind axes, which are turned by 0.5 about z.
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[0].currentAbsolute,
                            turned_about_z(0.5f, {1 + std::cos(0.5f), 2 + std::sin(0.5f), 3}), 1e-6f, 1e-4f));
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[2].currentAbsolute, turned_about_z(0, {1, 50, 0}), 1e-6f, 1e-4f));
    EXPECT_TRUE(matrix_near(mesh.m_vJoints[4].currentAbsolute, turned_about_z(0, {106, 0, 0}), 1e-6f, 1e-4f));
    for (const MeshJoint& joint : mesh.m_vJoints)
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite((&joint.skinMatrix._11)[i]));
}

// Lists of different lengths bake as many keys as the shorter has; a joint left with fewer than two keys keeps
// its bind pose.
TEST(SkinnedMeshKeys, UnequalKeyCountsBakeTheSmallerCount)
{
    struct Case
    {
        std::vector<Key> rotations, positions;
        UINT baked;
    } const cases[] = {
        {{{0.5f, {0, 0, 0.2f}}, {1.0f, {0, 0, 1.0f}}, {1.5f, {0, 0, 2.0f}}}, {{0.5f, {1, 0, 0}}, {1.0f, {3, 4, 6}}}, 2},
        {{{0.5f, {0, 0, 0.2f}}, {1.0f, {0, 0, 1.0f}}}, {{0.5f, {1, 0, 0}}, {1.0f, {3, 4, 6}}, {1.5f, {9, 9, 9}}}, 2},
        {{{0.5f, {0, 0, 0.2f}}, {1.0f, {0, 0, 1.0f}}}, {}, 0},
        {{}, {{0.5f, {1, 0, 0}}, {1.0f, {3, 4, 6}}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.rotations.size() << " rotation and " << c.positions.size() << " position keys");
        zmvoMS3DModel model;
        add_two_joint_arm(model);
        set_keys(model, 1, c.rotations, c.positions);
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, model);
        const MeshJoint& arm = mesh.m_vJoints[1];
        EXPECT_EQ(arm.rotationKeyCount, c.baked);
        EXPECT_EQ(arm.positionKeyCount, c.baked);
        mesh.SetAnimationFrame(3.0f, false);
        const D3DXMATRIX expected = c.baked == 2 ? turned_about_z(0.6f, {12, 2, 3}) : arm.bindLocal;
        EXPECT_TRUE(matrix_near(arm.currentLocal, expected, 1e-5f, 1e-4f));
        mesh.SetAnimationFrame(5.0f, false);
        EXPECT_TRUE(matrix_near(arm.currentLocal, arm.bindLocal, 0, 0)) << "no pose from a key that was not baked";
    }
}

// Two keys on one frame would divide by zero: the pair gives the first of them.
TEST(SkinnedMeshKeys, TwoKeysOnOneFrameGiveTheFirstOfThem)
{
    zmvoMS3DModel model;
    add_two_joint_arm(model);
    set_keys(model, 1, {{0.5f, {0, 0, 0.2f}}, {0.5f, {0, 0, 1.0f}}, {1.0f, {0, 0, 1.0f}}},
             {{0.5f, {1, 0, 0}}, {0.5f, {3, 4, 6}}, {1.0f, {3, 4, 6}}});
    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);
    mesh.SetAnimationFrame(2.0f, false);
    const MeshJoint& arm = mesh.m_vJoints[1];
    EXPECT_TRUE(matrix_near(arm.currentLocal, turned_about_z(0.2f, {11, 0, 0}), 1e-5f, 1e-4f));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite((&arm.skinMatrix._11)[i]));
    mesh.SetAnimationFrame(3.0f, false); // the next pair is an ordinary one
    EXPECT_TRUE(matrix_near(arm.currentLocal, turned_about_z(1.0f, {13, 4, 6}), 1e-5f, 1e-4f));
}

// A joint with one key or none, and a model without joints, never leave the bind pose.
TEST_F(SkinnedMeshSkeleton, JointsWithoutTwoKeysKeepTheirBindPoseAtEveryFrame)
{
    zmvoMS3DModel helmet, lantern;
    load(helmet, "zib-helmet.ms3d");
    load(lantern, "lantern.ms3d");
    zmvoMS3DModel one_key;
    add_two_joint_arm(one_key);
    set_keys(one_key, 1, {{0.5f, {0, 0, 0.2f}}}, {{0.5f, {1, 0, 0}}});
    for (zmvoMS3DModel* model : {&helmet, &lantern, &one_key})
    {
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, *model);
        ASSERT_EQ(mesh.m_vJoints.size(), static_cast<size_t>(model->GetNumJoints()));
        for (float frame : {0.0f, 2.0f, 10.0f})
        {
            mesh.SetAnimationFrame(frame, false);
            EXPECT_EQ(mesh.m_fCurrentFrame, frame);
            for (const MeshJoint& joint : mesh.m_vJoints)
            {
                EXPECT_TRUE(same_bits(joint.currentLocal, joint.bindLocal));
                EXPECT_TRUE(matrix_near(joint.skinMatrix, identity(), 1e-6f, 1e-5f));
            }
        }
    }
}

TEST_F(SkinnedMeshSkeleton, GetJointTransformAnswersOnlyForJointsThatExist)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh mesh;
    build_skeleton(mesh, model);
    const int count = model.GetNumJoints();
    mesh.SetAnimationFrame(10.0f, false);

    const D3DXMATRIX sentinel = identity();
    for (int index : {-1, count, count + 1, INT_MIN, INT_MAX})
    {
        const D3DXMATRIX* out = &sentinel;
        EXPECT_FALSE(mesh.GetJointTransform(index, &out)) << index;
        EXPECT_EQ(out, &sentinel) << index;
    }
    for (int index : {0, 6, count - 1})
    {
        const D3DXMATRIX* out = nullptr;
        ASSERT_TRUE(mesh.GetJointTransform(index, &out)) << index;
        EXPECT_EQ(out, &mesh.m_vJoints[index].currentAbsolute);
    }
    // The address follows the frames: it always shows the latest pose.
    const D3DXMATRIX* head = nullptr;
    ASSERT_TRUE(mesh.GetJointTransform(6, &head));
    const D3DXMATRIX at_10 = *head;
    mesh.SetAnimationFrame(30.0f, false);
    EXPECT_FALSE(same_bits(*head, at_10));
    EXPECT_FALSE(mesh.GetJointTransform(0, nullptr));
}

// A character's copy: its own lists and joints at frame 0, the key arrays shared, its own light settings kept.
TEST_F(SkinnedMeshSkeleton, ACopyHasItsOwnListsJointsAndFrameAndSharesTheKeys)
{
    zmvoMS3DModel model;
    load(model, "Zib_05.ms3d");
    zmvoSkinnedMesh prototype;
    build_skeleton(prototype, model);
    prototype.m_vVertices.assign(3, MeshVertex{1, 2, 3, 0, 0, -1, 0.5f, 0.5f});
    prototype.m_vAnimatedVertices = prototype.m_vVertices;
    prototype.m_vVertexJoints.assign(3, 2);
    prototype.m_vFaceNormals.assign(1, D3DXVECTOR3(0, 0, -1));
    prototype.m_vGroups.assign(1, MeshGroup{1, 0, 3});
    prototype.m_vMaterials.assign(2, prototype.m_DefaultMaterial);
    prototype.m_iNumLights = 7;
    prototype.m_vAmbient = D3DXVECTOR4(4, 4, 4, 4);

    zmvoSkinnedMesh copy;
    copy.m_vAmbient = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1);
    copy.m_vLightDiffuse.assign(1, D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1));
    copy = prototype;

    EXPECT_EQ(copy.m_pModel, &model);
    EXPECT_EQ(copy.GetNumGroups(), prototype.GetNumGroups());
    EXPECT_EQ(copy.m_fCurrentFrame, 0.0f);
    EXPECT_EQ(prototype.m_fCurrentFrame, -1.0f) << "the prototype stays in its bind pose";
    EXPECT_EQ(copy.m_iNumLights, 3);
    EXPECT_EQ(copy.m_vAmbient, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1));
    ASSERT_EQ(copy.m_vLightDiffuse.size(), 1u);
    EXPECT_EQ(copy.m_vLightDiffuse[0], D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1));

    EXPECT_NE(copy.m_vVertices.data(), prototype.m_vVertices.data());
    EXPECT_NE(copy.m_vAnimatedVertices.data(), prototype.m_vAnimatedVertices.data());
    EXPECT_NE(copy.m_vVertexJoints.data(), prototype.m_vVertexJoints.data());
    EXPECT_NE(copy.m_vFaceNormals.data(), prototype.m_vFaceNormals.data());
    EXPECT_NE(copy.m_vGroups.data(), prototype.m_vGroups.data());
    EXPECT_NE(copy.m_vMaterials.data(), prototype.m_vMaterials.data());
    ASSERT_EQ(copy.m_vJoints.size(), prototype.m_vJoints.size());
    EXPECT_NE(copy.m_vJoints.data(), prototype.m_vJoints.data());
    for (size_t j = 0; j < copy.m_vJoints.size(); ++j)
    {
        EXPECT_EQ(copy.m_vJoints[j].rotationKeys, prototype.m_vJoints[j].rotationKeys);
        EXPECT_EQ(copy.m_vJoints[j].positionKeys, prototype.m_vJoints[j].positionKeys);
    }

    // Posing the copy leaves the prototype alone, and a copy outlived by its prototype takes nothing with it.
    copy.SetAnimationFrame(40.0f, false);
    for (const MeshJoint& joint : prototype.m_vJoints)
        EXPECT_TRUE(matrix_near(joint.skinMatrix, identity(), 1e-5f, 1e-3f));
    {
        zmvoSkinnedMesh short_lived;
        short_lived = prototype;
    }
    zmvoSkinnedMesh later;
    later = prototype;
    later.SetAnimationFrame(40.0f, false);
    for (size_t j = 0; j < later.m_vJoints.size(); ++j)
        EXPECT_TRUE(same_bits(later.m_vJoints[j].skinMatrix, copy.m_vJoints[j].skinMatrix));
}

TEST(SkinnedMeshWithoutDevice, NeitherConstructionNorProcessorSkinningRunWithoutTheirObjects)
{
    zmvoMS3DModel model;
    add_two_joint_arm(model);
    zmvoSkinnedMesh mesh;
    mesh.m_fCurrentFrame = 5.0f;
    EXPECT_EQ(mesh.CreateFromModel(nullptr, &model, ".\\"), E_INVALIDARG);
    EXPECT_EQ(mesh.m_fCurrentFrame, 5.0f) << "nothing was released or reset";
    EXPECT_EQ(mesh.m_pModel, nullptr);

    build_skeleton(mesh, model);
    mesh.m_vVertices.assign(3, MeshVertex{1, 2, 3, 0, 0, -1, 0, 0});
    mesh.m_vAnimatedVertices.assign(3, MeshVertex{7, 7, 7, 7, 7, 7, 7, 7});
    mesh.m_vVertexJoints.assign(3, 1);
    mesh.SetAnimationFrame(3.0f, false);
    EXPECT_EQ(mesh.UpdateSoftwareSkinning(), E_FAIL) << "no plain vertex buffer";
    EXPECT_EQ(mesh.m_vAnimatedVertices[0].x, 7.0f);
    mesh.m_pModel = nullptr;
    EXPECT_EQ(mesh.UpdateSoftwareSkinning(), E_FAIL);
    EXPECT_EQ(mesh.RenderSoftwareSkinned(), E_FAIL);
    EXPECT_EQ(mesh.SetGroupMaterial(0), E_FAIL);
    EXPECT_EQ(mesh.DrawGroup(0), E_FAIL);
    EXPECT_EQ(mesh.Render(nullptr, 0), E_FAIL);
}

// A skeleton the effect's palette cannot hold is announced once, when it is built.
TEST(SkinnedMeshSkeletonSize, MoreJointsThanThePaletteHoldsAreTraced)
{
    const std::string path = ::testing::TempDir() + "skinned_mesh_trace.log";
    std::remove(path.c_str());
    zmvoLog log(path.c_str());
    log.SetEnabled(true);
    zmvoLog* saved = swLog;
    swLog = &log;
    for (int count : {zmvoSkinnedMesh::kPaletteJoints, zmvoSkinnedMesh::kPaletteJoints + 1})
    {
        zmvoMS3DModel model;
        for (int j = 0; j < count; ++j)
        {
            const std::string parent = j == 0 ? "" : "joint " + std::to_string(j - 1);
            add_joint(model, ("joint " + std::to_string(j)).c_str(), parent.c_str());
        }
        zmvoSkinnedMesh mesh;
        build_skeleton(mesh, model);
        EXPECT_EQ(mesh.m_vJoints.size(), static_cast<size_t>(count));
    }
    swLog = saved;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("35 joints"), std::string::npos);
    EXPECT_NE(text.str().find("zmvoSkinnedMesh::BuildSkeleton() - 36 joints"), std::string::npos) << text.str();
}

TEST(SkinnedMeshTexturePath, TheBasePathsFolderIsFollowedByTheTexturesFileName)
{
    struct Case
    {
        const char *base, *texture, *path;
    } const cases[] = {
        {".\\", ".\\lantern.jpg", ".\\lantern.jpg"},
        {".\\", ".\\zibhelmet.JPG", ".\\zibhelmet.JPG"},
        {".\\", "textures\\skin\\zib.jpg", ".\\zib.jpg"},
        {".\\", "textures/zib.jpg", ".\\zib.jpg"},
        {".\\", "zib.jpg", ".\\zib.jpg"},
        {"/data/models/zib.ms3d", "..\\art\\zib.jpg", "/data/models/zib.jpg"},
        {"models\\", ".\\a.jpg", "models\\a.jpg"},
        {"model.ms3d", "a.jpg", "a.jpg"}, // no folder in the base path
        {"\\", "a.jpg", "a.jpg"},         // a separator in the first place is not looked at
        {".\\", "\\a.jpg", ".\\\\a.jpg"}, // nor in the texture name
    };
    for (const Case& c : cases)
        EXPECT_EQ(zmvoSkinnedMesh::ComposeTexturePath(c.base, c.texture), c.path) << c.base << " + " << c.texture;

    // No fixed buffer: a long folder and a long name are kept whole.
    const std::string folder = "/" + std::string(300, 'f') + "/";
    const std::string name = std::string(200, 'n') + ".jpg";
    EXPECT_EQ(zmvoSkinnedMesh::ComposeTexturePath(folder.c_str(), name.c_str()), folder + name);
}
