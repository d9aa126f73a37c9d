// Hand-made MS3D models for mesh tests: joints with keys, corners, triangles, groups and materials, written straight
// into the model's lists so that each test shows the data it depends on.
#pragma once

#include "models/zmvoMS3DModel.h"

#include <cstring>

#include <d3dx9.h>

#include <utility>
#include <vector>

namespace zmvo_test
{

struct Key
{
    float time; // seconds
    D3DXVECTOR3 value;
};

inline int add_joint(zmvoMS3DModel& model, const char* name, const char* parent, D3DXVECTOR3 rotation = {0, 0, 0},
                     D3DXVECTOR3 position = {0, 0, 0})
{
    Ms3dJoint joint{};
    std::strncpy(joint.name, name, sizeof(joint.name) - 1);
    std::strncpy(joint.parentName, parent, sizeof(joint.parentName) - 1);
    std::memcpy(joint.rotation, &rotation, sizeof(joint.rotation));
    std::memcpy(joint.position, &position, sizeof(joint.position));
    model.m_vJoints.push_back(joint);
    return static_cast<int>(model.m_vJoints.size()) - 1;
}

inline void set_keys(zmvoMS3DModel& model, int joint, const std::vector<Key>& rotations,
                     const std::vector<Key>& positions)
{
    Ms3dJoint& j = model.m_vJoints[joint];
    j.keyFramesRot.clear();
    j.keyFramesTrans.clear();
    for (const Key& k : rotations)
        j.keyFramesRot.push_back(Ms3dKeyframe{k.time, {k.value.x, k.value.y, k.value.z}});
    for (const Key& k : positions)
        j.keyFramesTrans.push_back(Ms3dKeyframe{k.time, {k.value.x, k.value.y, k.value.z}});
    j.numKeyFramesRot = static_cast<WORD>(rotations.size());
    j.numKeyFramesTrans = static_cast<WORD>(positions.size());
}

inline int add_vertex(zmvoMS3DModel& model, D3DXVECTOR3 p, signed char bone)
{
    Ms3dVertex v{};
    v.vertex[0] = p.x;
    v.vertex[1] = p.y;
    v.vertex[2] = p.z;
    v.boneId = bone;
    model.m_vVertices.push_back(v);
    return static_cast<int>(model.m_vVertices.size()) - 1;
}

// A triangle whose three corners carry the given normal; texture coordinates (s, t) per corner.
inline int add_triangle(zmvoMS3DModel& model, int a, int b, int c, D3DXVECTOR3 normal = {0, 0, -1},
                        const float (&s)[3] = {0, 1, 0}, const float (&t)[3] = {0, 0, 1})
{
    Ms3dTriangle tri{};
    tri.vertexIndices[0] = static_cast<WORD>(a);
    tri.vertexIndices[1] = static_cast<WORD>(b);
    tri.vertexIndices[2] = static_cast<WORD>(c);
    for (int k = 0; k < 3; ++k)
    {
        tri.vertexNormals[k][0] = normal.x;
        tri.vertexNormals[k][1] = normal.y;
        tri.vertexNormals[k][2] = normal.z;
        tri.s[k] = s[k];
        tri.t[k] = t[k];
    }
    model.m_vTriangles.push_back(tri);
    return static_cast<int>(model.m_vTriangles.size()) - 1;
}

inline void add_group(zmvoMS3DModel& model, const std::vector<WORD>& triangles, signed char material)
{
    Ms3dGroup group{};
    group.numtriangles = static_cast<WORD>(triangles.size());
    group.triangleIndices = triangles;
    group.materialIndex = material;
    model.m_vGroups.push_back(group);
}

// A material of the carried models' colours, with the given transparency, mode and texture file name.
inline void add_material(zmvoMS3DModel& model, float transparency = 1.0f, unsigned char mode = 0,
                         const char* texture = "")
{
    Ms3dMaterial m{};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, none[4] = {0, 0, 0, 1};
    std::memcpy(m.ambient, ambient, sizeof(m.ambient));
    std::memcpy(m.diffuse, diffuse, sizeof(m.diffuse));
    std::memcpy(m.specular, none, sizeof(m.specular));
    std::memcpy(m.emissive, none, sizeof(m.emissive));
    m.shininess = 3.0f;
    m.transparency = transparency;
    m.mode = mode;
    std::strncpy(m.texture, texture, sizeof(m.texture) - 1);
    model.m_vMaterials.push_back(m);
}

// Two joints: "root" at the origin and "arm" 10 units along its x axis, at 4 frames per second. The arm has two
// keys, at 0.5 s and 1 s (frames 2 and 4): turned 0.2 and then 1.0 radian about its z axis, moved by (1, 0, 0) and
// then by (3, 4, 6) along its bind axes.
inline void add_two_joint_arm(zmvoMS3DModel& model)
{
    model.m_fAnimationFPS = 4.0f;
    add_joint(model, "root", "");
    const int arm = add_joint(model, "arm", "root", {0, 0, 0}, {10, 0, 0});
    set_keys(model, arm, {{0.5f, {0, 0, 0.2f}}, {1.0f, {0, 0, 1.0f}}}, {{0.5f, {1, 0, 0}}, {1.0f, {3, 4, 6}}});
}

} // namespace zmvo_test
