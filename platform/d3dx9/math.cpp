// D3DX math: vectors, matrices, quaternions and colours, in single precision with row vectors.
//
// Every function computes into locals first, so the output may alias any input.
#include "d3d9/matrix4.h"

#include <cmath>

#include <d3dx9math.h>

namespace
{

// Computes D3DX vector, matrix, quaternion and colour operations in plain scalar code, keeping no
// state between calls. A vector is multiplied from the left, v x M, so translation sits in the
// fourth row and the left factor of a product acts first. Small helpers return matrices by value,
// and the exported functions copy such results to out and return that pointer so calls can be
// nested; only the inverse may return null instead. Rotation about a free axis goes through a
// quaternion, and determinant and inverse share one adjugate routine.
D3DXMATRIX identity_matrix()
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Row i of a meets column j of b, so a is applied before b. Moving by x = 1 and then scaling by 2
// gives _41 = 2; with the factors swapped it stays 1.
D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

D3DXMATRIX translation(FLOAT x, FLOAT y, FLOAT z)
{
    D3DXMATRIX r = identity_matrix();
    r._41 = x;
    r._42 = y;
    r._43 = z;
    return r;
}

// A positive angle turns +x towards +y: at 90 degrees (1, 0, 0) picks out the first row, (0, 1,
// 0).
D3DXMATRIX rotation_z(FLOAT angle)
{
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    return D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The row-vector rotation matrix of a unit quaternion.
D3DXMATRIX matrix_of_quaternion(FLOAT x, FLOAT y, FLOAT z, FLOAT w)
{
    // The input is not normalised here, so any other length distorts the result, though all zeros
    // give the identity. For a quarter turn about z, z = w = 0.7071, _11 is 1 - 2 * 0.5 = 0 and
    // _12 is 2 * 0.5 = 1, matching rotation_z.
    return D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                      1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                      1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Vectors

FLOAT WINAPI D3DXVec2Length(const D3DXVECTOR2* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y);
}

FLOAT WINAPI D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    return a->x * b->x + a->y * b->y;
}

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v)
{
    // The test length > 0 also fails for NaN, so a vector with a NaN component comes out as zero,
    // just like a zero vector.
    const FLOAT length = D3DXVec2Length(v);
    *out = length > 0.0f ? D3DXVECTOR2(v->x / length, v->y / length) : D3DXVECTOR2(0, 0);
    return out;
}

FLOAT WINAPI D3DXVec3LengthSq(const D3DXVECTOR3* v)
{
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3* v)
{
    return std::sqrt(D3DXVec3LengthSq(v));
}

FLOAT WINAPI D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DXVECTOR3* WINAPI D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    // The order of the operands sets the sign: x cross y is +z, y cross x is -z.
    // D3DXMatrixLookAtLH depends on this for its axes.
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s)
{
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s)
{
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const FLOAT length = D3DXVec3Length(v);
    // A zero vector has no direction; it stays zero instead of turning into NaNs that would spread.
    *out = length > 0.0f ? D3DXVECTOR3(v->x / length, v->y / length, v->z / length) : D3DXVECTOR3(0, 0, 0);
    return out;
}

// Treats v as a point with w = 1, which is why the fourth row is added unscaled. The resulting w
// is kept, not divided out.
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR4 r(
        v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41, v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43, v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // Dividing by w brings the point back to three dimensions. For an affine matrix w is 1 and
    // nothing changes; for the perspective matrices below w is the view-space z, so a point with z
    // = 0 gives infinities or NaNs.
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // The fourth row is left out, so translation does not move a direction. The result is not
    // renormalised, and under uneven scaling a surface normal needs the inverse transpose as m to
    // stay perpendicular.
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

FLOAT WINAPI D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

FLOAT WINAPI D3DXVec4Length(const D3DXVECTOR4* v)
{
    return std::sqrt(D3DXVec4Dot(v, v));
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v)
{
    const FLOAT length = D3DXVec4Length(v);
    *out = length > 0.0f ? *v / length : D3DXVECTOR4(0, 0, 0, 0);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    // Column c gives component c; the indexing relies on x, y, z and w lying next to each other in
    // memory. Unlike the three-component version, the fourth row is weighted by v->w, so w = 0
    // ignores translation.
    for (int c = 0; c < 4; ++c)
        (&r.x)[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
    *out = r;
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Matrices

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = identity_matrix();
    return out;
}

BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    // The comparison has no tolerance: a matrix that rounding has moved slightly off the identity
    // counts as different.
    return *m == identity_matrix();
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    *out = multiply(*a, *b);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Writing directly to out would, when out is m, overwrite elements before their mirrored
    // partners had been read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    D3DMATRIX adj;
    return platform::d3d9::adjugate(*m, adj);
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m)
{
    D3DXMATRIX adj;
    const FLOAT det = platform::d3d9::adjugate(*m, adj);
    // The determinant is stored before the singularity test, so the caller receives it even when
    // the function returns null. In that case out keeps its old contents.
    if (determinant)
        *determinant = det;
    const FLOAT scale = 1.0f / det;
    // The finite test catches more than zero: a determinant of 1e-39 has a reciprocal beyond the
    // float range, and a NaN fails here too.
    if (det == 0.0f || !std::isfinite(scale))
        return nullptr;
    // The inverse is the adjugate over the determinant. For a scale by 2 on x, y and z the
    // determinant is 8 and the adjugate's diagonal 4, 4, 4, 8, which becomes 0.5, 0.5, 0.5, 1.
    adj *= scale;
    *out = adj;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z)
{
    *out = translation(x, y, z);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz)
{
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle)
{
    // A positive angle turns +y towards +z.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle)
{
    // A positive angle turns +z towards +x, hence the minus sign in the first row rather than the
    // third.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle)
{
    *out = rotation_z(angle);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXQUATERNION q;
    // The quaternion step normalises the axis, so any nonzero length will do. A zero axis leaves
    // x, y and z at 0, which yields the identity whatever the angle.
    D3DXQuaternionRotationAxis(&q, axis, angle);
    *out = matrix_of_quaternion(q.x, q.y, q.z, q.w);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    *out = matrix_of_quaternion(q->x, q->y, q->z, q->w);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    // Roll about z acts first, then pitch about x, then yaw about y. The order matters: with pitch
    // and yaw both 90 degrees, (0, 0, 1) is pitched to (0, -1, 0) and yaw leaves it there, while
    // yawing first would end at (1, 0, 0).
    D3DXMATRIX rx, ry;
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    *out = multiply(multiply(rotation_z(roll), rx), ry);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up)
{
    // z points from the eye to the target, and the other axes are built from it. With the eye at
    // (0, 0, -5), the target at the origin and up = +y, the axes come out as the world axes and
    // _43 is 5, putting the target 5 units ahead.
    D3DXVECTOR3 z = *at - *eye;
    D3DXVec3Normalize(&z, &z);
    D3DXVECTOR3 x;
    D3DXVec3Cross(&x, up, &z);
    // up need not be of unit length or perpendicular to z, so x has to be normalised. If up is
    // parallel to z the cross product is zero, and the x and y columns become zero with it.
    D3DXVec3Normalize(&x, &x);
    D3DXVECTOR3 y;
    // z and x are already unit length and perpendicular, so y needs no normalising. The axes go
    // into the columns, and the negated dot products move the eye to the origin.
    D3DXVec3Cross(&y, &z, &x);
    *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, eye),
                      -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    // The angle is the full vertical one in radians, and aspect is width over height. At 90
    // degrees and aspect 2 the scales are 1 for y and 0.5 for x.
    const FLOAT y_scale = 1.0f / std::tan(fovy / 2);
    const FLOAT x_scale = y_scale / aspect;
    *out = D3DXMATRIX(x_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// Output w stays 1, so size does not depend on distance and depth is linear: with zn = 1 and zf =
// 5, z = 3 gives 0.25 * 3 - 0.25 = 0.5.
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scaling_centre,
                                              FLOAT scaling_rotation, const D3DXVECTOR2* scaling,
                                              const D3DXVECTOR2* rotation_centre, FLOAT rotation,
                                              const D3DXVECTOR2* translation_2d)
{
    // Each pointer may be null and then stands for no effect: centres and translation at zero,
    // scaling at one.
    const D3DXVECTOR2 sc = scaling_centre ? *scaling_centre : D3DXVECTOR2(0, 0);
    const D3DXVECTOR2 s = scaling ? *scaling : D3DXVECTOR2(1, 1);
    const D3DXVECTOR2 rc = rotation_centre ? *rotation_centre : D3DXVECTOR2(0, 0);
    const D3DXVECTOR2 t = translation_2d ? *translation_2d : D3DXVECTOR2(0, 0);

    D3DXMATRIX scale_matrix;
    D3DXMatrixScaling(&scale_matrix, s.x, s.y, 1);
    // The scaling runs in axes turned by scaling_rotation about its centre: move the centre to the
    // origin, turn back, scale, turn forward, move back. With centre (10, 0), no turn and scale 2,
    // the point (12, 0) becomes (14, 0).
    D3DXMATRIX r = translation(-sc.x, -sc.y, 0);
    r = multiply(r, rotation_z(-scaling_rotation));
    r = multiply(r, scale_matrix);
    r = multiply(r, rotation_z(scaling_rotation));
    r = multiply(r, translation(sc.x, sc.y, 0));
    // The rotation centre applies to the already scaled picture. A quarter turn about (10, 0) then
    // takes (14, 0) to (10, 4), and the translation comes last so that it is neither scaled nor
    // turned.
    r = multiply(r, translation(-rc.x, -rc.y, 0));
    r = multiply(r, rotation_z(rotation));
    r = multiply(r, translation(rc.x, rc.y, 0));
    r = multiply(r, translation(t.x, t.y, 0));
    *out = r;
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* WINAPI D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

FLOAT WINAPI D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

FLOAT WINAPI D3DXQuaternionLength(const D3DXQUATERNION* q)
{
    return std::sqrt(D3DXQuaternionDot(q, q));
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // A zero quaternion stays all zeros and does not become the identity quaternion.
    const FLOAT length = D3DXQuaternionLength(q);
    *out = length > 0.0f ? *q / length : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

// This undoes a rotation only for unit quaternions; for other lengths the true inverse would also
// need dividing by the squared length.
D3DXQUATERNION* WINAPI D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    // With row vectors the rotation of a followed by that of b is the Hamilton product b a, so that
    // matrix(Multiply(a, b)) = matrix(a) x matrix(b).
    const D3DXQUATERNION& p = *b;
    const D3DXQUATERNION& q = *a;
    // The Hamilton product p q, term by term. A half turn about x, (1, 0, 0, 0), followed by one
    // about y, (0, 1, 0, 0), gives (0, 0, -1, 0), a half turn about z.
    const D3DXQUATERNION r(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                           p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                           p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    *out = r;
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXVECTOR3 unit;
    // Normalising the axis is what makes the result a unit quaternion, as the matrix conversion
    // requires. Half the angle is used because a quaternion acts twice on a vector: 90 degrees
    // about z gives (0, 0, 0.7071, 0.7071).
    D3DXVec3Normalize(&unit, axis);
    const FLOAT s = std::sin(angle / 2);
    *out = D3DXQUATERNION(unit.x * s, unit.y * s, unit.z * s, std::cos(angle / 2));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // Expects a pure rotation in the upper 3x3; scaling would spoil the result. The trace then
    // equals 4w² - 1, so a positive one means w is large enough to divide by. The other branches
    // solve for the largest of x, y and z first.
    const FLOAT trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f)
    {
        // s is 4w, and differences of mirrored elements are 4xw, 4yw and 4zw, so dividing by s
        // leaves x, y and z.
        const FLOAT s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, s / 4);
    }
    else if (m->_11 >= m->_22 && m->_11 >= m->_33)
    {
        // s is 4x here, and sums of mirrored elements give 4xy and 4xz. A half turn about x has
        // diagonal 1, -1, -1 and trace -1: s is 4, x is 1 and w is 0, where the first branch would
        // have divided by zero.
        const FLOAT s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(s / 4, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    }
    else if (m->_22 >= m->_33)
    {
        const FLOAT s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        q = D3DXQUATERNION((m->_12 + m->_21) / s, s / 4, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    }
    else
    {
        const FLOAT s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, s / 4, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                           FLOAT t)
{
    D3DXQUATERNION end = *q2;
    FLOAT d = D3DXQuaternionDot(q1, q2);
    if (d < 0.0f)
    {
        // q and -q are the same rotation, so flipping the end when the dot product is negative
        // makes the blend take the shorter way round.
        end = -end;
        d = -d;
    }
    FLOAT k1, k2;
    // This branch also takes a dot product that rounding or length has pushed above 1, for which
    // acos would return NaN.
    if (1.0f - d <= 0.001f)
    {
        // Nearly the same rotation: sin(theta) would vanish, and a straight blend is exact enough.
        k1 = 1.0f - t;
        k2 = t;
    }
    else
    {
        // For unit inputs theta is the angle between the two quaternions, and these weights keep
        // the blend at unit length and even speed. At theta = 90 degrees and t = 0.5 both are
        // 0.7071; at t = 0 they are 1 and 0.
        const FLOAT theta = std::acos(d);
        const FLOAT sin_theta = std::sin(theta);
        k1 = std::sin((1.0f - t) * theta) / sin_theta;
        k2 = std::sin(t * theta) / sin_theta;
    }
    *out = D3DXQUATERNION(k1 * q1->x + k2 * end.x, k1 * q1->y + k2 * end.y, k1 * q1->z + k2 * end.z,
                          k1 * q1->w + k2 * end.w);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Colours

D3DXCOLOR* WINAPI D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b)
{
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

// Alpha is blended like the colour channels. Neither s nor the result is clamped, so channels may
// leave 0..1.
D3DXCOLOR* WINAPI D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, FLOAT s)
{
    *out = D3DXCOLOR(a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
                     a->a + s * (b->a - a->a));
    return out;
}
