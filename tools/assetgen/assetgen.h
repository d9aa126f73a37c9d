// The asset generator's model of what it writes: characters as closed shells bound to joints, keys on every frame,
// and painted texture atlases. Everything here is plain data so that the writer, the checks and the contact sheets
// all read the same figures.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen
{

struct Vec3
{
    float x = 0, y = 0, z = 0;
};
inline Vec3 v3(float x, float y, float z)
{
    return Vec3{x, y, z};
}
inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a)
{
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : a;
}

// Row-vector 4x4 matrix: p' = p x M, A x B applies A first.
struct Mat4
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Mat4 operator*(const Mat4& a, const Mat4& b);
Vec3 transform_point(Vec3 p, const Mat4& m);
Vec3 transform_vector(Vec3 v, const Mat4& m);
Mat4 rotation_x(float a);
Mat4 rotation_y(float a);
Mat4 rotation_z(float a);
Mat4 translation(Vec3 t);
Mat4 scaling(Vec3 s);
// RotationX(a) x RotationY(b) x RotationZ(c) with the translation row t: the joint matrix of the animation system.
Mat4 joint_matrix(Vec3 angles, Vec3 t);
Mat4 inverse_affine(const Mat4& m);
// The Euler triple (x, y, z) whose joint matrix has the rotation part of m.
Vec3 angles_of(const Mat4& m);

struct Joint
{
    std::string name;
    std::string parent; // "" for a root
    int parent_index = -1;
    Vec3 position;      // model space, bind pose
    Mat4 orientation;   // absolute bind orientation (rotation only)
    Vec3 file_rotation; // as written: relative to the parent
    Vec3 file_position;
};

struct Vertex
{
    Vec3 p;
    int bone = -1;
    int references = 0;
};

struct Triangle
{
    int v[3];
    Vec3 normal;
    float s[3], t[3];
};

// A pose key relative to the bind pose, as the file stores it.
struct Key
{
    Vec3 rotation;
    Vec3 position;
};

struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
};

struct Model
{
    std::string entry;   // archive entry name of the model
    std::string texture; // the material's texture field and the texture's entry name
    int texture_size = 0;
    std::vector<Joint> joints;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    float fps = 20;
    int total_frames = 1;
    // keys[j][k]: joint j at frame k (k = 0 .. total - 1); empty for joints without keys.
    std::vector<std::vector<Key>> keys;
    Image image;
    // Frames worth looking at, per motion: listed in the manifest for the renders of the models.
    struct Motion
    {
        std::string name;
        std::vector<int> frames;
    };
    std::vector<Motion> motions;
};

Model build_zib();
Model build_mavo();
Model build_helmet();
Model build_lantern();

std::vector<uint8_t> write_ms3d(const Model& model);
std::vector<uint8_t> encode_jpeg(const Image& image, int quality);
bool decode_jpeg(const std::vector<uint8_t>& bytes, Image& image);
std::vector<uint8_t> build_credits_bmp();

// The parsed form of a written MS3D file, read back for the checks.
struct ParsedModel
{
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    struct Group
    {
        std::vector<int> triangles;
        int material = -1;
    };
    std::vector<Group> groups;
    struct Material
    {
        float ambient[4], diffuse[4];
        float transparency;
        std::string texture;
    };
    std::vector<Material> materials;
    float fps = 0;
    int total_frames = 0;
    struct PJoint
    {
        std::string name, parent;
        Vec3 rotation, position;
        std::vector<std::pair<float, Vec3>> rotation_keys, position_keys;
    };
    std::vector<PJoint> joints;
};
bool parse_ms3d(const std::vector<uint8_t>& bytes, ParsedModel& out, std::string& error);

// Model-space positions of every vertex at a frame, skinned the way the system skins them.
std::vector<Vec3> skin_at_frame(const ParsedModel& model, float frame, std::vector<Mat4>* current = nullptr);
// Bounding radius over the bind-pose triangle corners: centre at their mean, radius the farthest.
float bounding_radius(const ParsedModel& model);

} // namespace assetgen
