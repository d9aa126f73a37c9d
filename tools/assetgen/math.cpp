// Matrix helpers in the row-vector convention that the animation system uses.
#include "assetgen.h"

namespace assetgen
{

// Builds, combines, inverts and takes apart 4x4 matrices whose translation sits in row 3. Points
// are rows multiplied from the left, so a * b applies a first and b second. joint_matrix turns
// three angles and a position into a matrix, and angles_of recovers the angles from one. The
// builders write just the cells they change, so they depend on a new Mat4 being the identity.
Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Vec3 transform_point(Vec3 p, const Mat4& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Vec3 transform_vector(Vec3 p, const Mat4& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0], p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

Mat4 rotation_x(float a)
{
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Mat4 rotation_y(float a)
{
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Mat4 rotation_z(float a)
{
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Mat4 translation(Vec3 t)
{
    Mat4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 scaling(Vec3 s)
{
    Mat4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Mat4 joint_matrix(Vec3 angles, Vec3 t)
{
    // Turns about x, then y, then z. angles_of is derived from this exact order, so the two must
    // change together.
    Mat4 r = rotation_x(angles.x) * rotation_y(angles.y) * rotation_z(angles.z);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 inverse_affine(const Mat4& m)
{
    // General 3x3 inverse (the shells use scaled frames), then the translation row.
    const float(*a)[4] = m.m;
    // The 3x3 part must be invertible, because 1 / det scales the whole result.
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    float id = 1.0f / det;
    Mat4 r;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * id;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * id;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * id;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * id;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * id;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * id;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * id;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * id;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * id;
    Vec3 t{a[3][0], a[3][1], a[3][2]};
    // From p = q * A + t follows q = p * inv(A) - t * inv(A), hence the negation. Scale 2 with
    // translation 10 inverts to scale 0.5 with translation -5.
    Vec3 it = transform_vector(t, r) * -1.0f;
    r.m[3][0] = it.x;
    r.m[3][1] = it.y;
    r.m[3][2] = it.z;
    return r;
}

// Expects rows of unit length, since m[0][2] is read as -sin(y).
Vec3 angles_of(const Mat4& m)
{
    float s = -m.m[0][2];
    // Rounding can push the sine just past 1, where asin returns NaN.
    if (s > 1)
        s = 1;
    if (s < -1)
        s = -1;
    float b = std::asin(s);
    if (std::fabs(s) > 0.99999f)
    {
        // Gimbal lock: fold the whole turn about z into x.
        float a = std::atan2(-m.m[2][1], m.m[1][1]);
        // At y = 90 degrees only x - z is left to recover: x = 50 and z = 20 come back as x = 30
        // and z = 0.
        return {a, b, 0};
    }
    return {std::atan2(m.m[1][2], m.m[2][2]), b, std::atan2(m.m[0][1], m.m[0][0])};
}

} // namespace assetgen
