// D3DX math: vectors, matrices, quaternions and colours.
//
// Left-handed coordinates with row vectors: a point p is transformed as p x M, and A x B applies A first.
// Every function returns its output pointer and allows the output to alias an input. Single precision throughout.
#pragma once

#include "d3d9types.h"
#include <windows.h>

// Supplies the vector, matrix, quaternion and colour value types and declares the functions that
// work on them. Each type is a plain run of FLOATs that converts to a pointer to its first
// element, and most arithmetic is inline and component by component. Matrix and quaternion
// products are different: their operators call D3DXMatrixMultiply and D3DXQuaternionMultiply, so
// their bodies stand at the end, after those declarations. Equality is exact, with no tolerance
// for rounding.
#define D3DX_PI              ((FLOAT)3.141592654f)
#define D3DX_1BYPI           ((FLOAT)0.318309886f)
// The argument is parenthesised so that an expression such as a + b converts as a whole. The
// factor is a FLOAT, so 90 gives about 1.5708.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

struct D3DXMATRIX;

// ---------------------------------------------------------------------------------------------------------------
// Vectors

// The vector, matrix, quaternion and colour types keep their compact operator tables.
// clang-format off
struct D3DXVECTOR2
{
    // Defaulted, so a plain local declaration leaves x and y indeterminate, while empty braces set
    // them to zero. The same holds for the other types here.
    D3DXVECTOR2() = default;
    // Reads two consecutive floats without a null check. It is not explicit, so a float pointer
    // converts silently where a vector is expected.
    D3DXVECTOR2(const FLOAT* f) : x(f[0]), y(f[1]) {}
    D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

    // Relies on y directly following x. The pointer refers into this object, so it must not
    // outlive it, and writes through it change the vector; index 1 reaches y.
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(FLOAT f) { x *= f; y *= f; return *this; }
    // Divides each component directly and does not test f; a zero divisor gives infinities or NaN
    // under IEEE arithmetic.
    D3DXVECTOR2& operator/=(FLOAT f) { x /= f; y /= f; return *this; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }

    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
    D3DXVECTOR2 operator/(FLOAT f) const { return D3DXVECTOR2(x / f, y / f); }
    // A friend rather than a member so that the scalar can stand on the left: 2 * (1, 3) gives (2,
    // 6).
    friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }

    // A NaN component makes this FALSE even when a vector is compared with itself, while 0 and -0
    // count as equal.
    BOOL operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    BOOL operator!=(const D3DXVECTOR2& v) const { return x != v.x || y != v.y; }

    FLOAT x, y;
};
typedef D3DXVECTOR2* LPD3DXVECTOR2;

// Takes x, y and z from D3DVECTOR and adds no data, so it can be passed wherever the base
// structure is expected. The constructors assign in their bodies because inherited members cannot
// appear in an initialiser list.
struct D3DXVECTOR3 : public D3DVECTOR
{
    D3DXVECTOR3() = default;
    D3DXVECTOR3(const FLOAT* f) { x = f[0]; y = f[1]; z = f[2]; }
    // Lets a bare D3DVECTOR be used directly in the operators below, which take D3DXVECTOR3.
    D3DXVECTOR3(const D3DVECTOR& v) { x = v.x; y = v.y; z = v.z; }
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }

    // Depends on x, y and z being adjacent and in that order in the base structure.
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
    D3DXVECTOR3& operator/=(FLOAT f) { x /= f; y /= f; z /= f; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }

    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
    D3DXVECTOR3 operator/(FLOAT f) const { return D3DXVECTOR3(x / f, y / f, z / f); }
    friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }

    BOOL operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    BOOL operator!=(const D3DXVECTOR3& v) const { return x != v.x || y != v.y || z != v.z; }
};
typedef D3DXVECTOR3* LPD3DXVECTOR3;

struct D3DXVECTOR4
{
    D3DXVECTOR4() = default;
    D3DXVECTOR4(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    // Extends a three-component vector with an explicit w. With row vectors, w = 1 lets the
    // matrix's fourth row add its translation, and w = 0 leaves it out, which suits directions.
    D3DXVECTOR4(const D3DVECTOR& v, FLOAT fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
    D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    // Divides w along with the rest, so dividing by the vector's own w yields a w of 1 but needs w
    // to be nonzero. Pass a copy of w, as v /= v.w does, since f is taken by value.
    D3DXVECTOR4& operator/=(FLOAT f) { x /= f; y /= f; z /= f; w /= f; return *this; }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
    D3DXVECTOR4 operator/(FLOAT f) const { return D3DXVECTOR4(x / f, y / f, z / f, w / f); }
    friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) { return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w); }

    BOOL operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    // Defined through the equality test so the two cannot disagree, including for NaN, where this
    // returns TRUE.
    BOOL operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }

    // The pointer conversions and the float-array constructor both depend on this declaration
    // order.
    FLOAT x, y, z, w;
};
typedef D3DXVECTOR4* LPD3DXVECTOR4;

// ---------------------------------------------------------------------------------------------------------------
// Matrix: element _rc is row r, column c, stored row by row.

struct D3DXMATRIX : public D3DMATRIX
{
    // Does not produce an identity matrix; use D3DXMatrixIdentity when one is needed.
    D3DXMATRIX() = default;
    D3DXMATRIX(const FLOAT* f)
    {
        // Splits the flat index into row i / 4 and column i % 4, so f[6] lands in m[1][2], which
        // is _23. The source must hold sixteen floats in row order.
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = f[i];
    }
    D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
    // Arguments run row by row, so f41, f42 and f43 are the translation under the row-vector
    // convention. A matrix written for column vectors has to be transposed first.
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24, FLOAT f31,
               FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
    {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indices start at 0, unlike the member names: (3, 0) is _41. Neither index is range-checked.
    FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
    FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }

    operator FLOAT*() { return &_11; }
    operator const FLOAT*() const { return &_11; }

    D3DXMATRIX& operator*=(const D3DXMATRIX& mat);
    D3DXMATRIX& operator+=(const D3DXMATRIX& mat)
    {
        // Walks the sixteen elements as one flat array starting at _11, which requires the rows to
        // be contiguous. Adding a matrix to itself works, because each element is read before it
        // is written.
        for (int i = 0; i < 16; ++i)
            (&_11)[i] += (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator-=(const D3DXMATRIX& mat)
    {
        for (int i = 0; i < 16; ++i)
            (&_11)[i] -= (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator*=(FLOAT f)
    {
        for (int i = 0; i < 16; ++i)
            (&_11)[i] *= f;
        return *this;
    }
    // Divides once and multiplies sixteen times, so the last bit may differ from a direct
    // division. With f = 0 the factor becomes infinite, and elements that are 0 turn into NaN.
    D3DXMATRIX& operator/=(FLOAT f) { return *this *= 1.0f / f; }

    D3DXMATRIX operator+() const { return *this; }
    // Works on a copy, so the operand keeps its values; the operators below that build r follow
    // the same pattern.
    D3DXMATRIX operator-() const { D3DXMATRIX r(*this); r *= -1.0f; return r; }

    D3DXMATRIX operator*(const D3DXMATRIX& mat) const;
    D3DXMATRIX operator+(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r += mat; return r; }
    D3DXMATRIX operator-(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r -= mat; return r; }
    D3DXMATRIX operator*(FLOAT f) const { D3DXMATRIX r(*this); r *= f; return r; }
    D3DXMATRIX operator/(FLOAT f) const { D3DXMATRIX r(*this); r /= f; return r; }
    // Swapping the operands is valid because scaling treats every element alike; the matrix
    // product has no such freedom.
    friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

    BOOL operator==(const D3DXMATRIX& mat) const
    {
        // Stops at the first differing element. Computed matrices that should match in theory can
        // fail here through rounding, so compare them with a tolerance instead.
        for (int i = 0; i < 16; ++i)
            if ((&_11)[i] != (&mat._11)[i])
                return FALSE;
        return TRUE;
    }
    BOOL operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }
};
typedef D3DXMATRIX* LPD3DXMATRIX;

// ---------------------------------------------------------------------------------------------------------------
// Quaternion: (x, y, z) the vector part, w the scalar part.

struct D3DXQUATERNION
{
    // Does not give the identity rotation, which is (0, 0, 0, 1).
    D3DXQUATERNION() = default;
    D3DXQUATERNION(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
    D3DXQUATERNION& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    // Multiplies by the reciprocal, so f must be nonzero; dividing by the quaternion's length
    // brings it back to unit length.
    D3DXQUATERNION& operator/=(FLOAT f) { return *this *= 1.0f / f; }

    D3DXQUATERNION operator+() const { return *this; }
    // Negates all four parts, which describes the same rotation as the original. To reverse a
    // rotation, use D3DXQuaternionConjugate, which leaves w alone.
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }

    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    // Scales w as well, so this changes the length and not the angle of the rotation.
    D3DXQUATERNION operator*(FLOAT f) const { return D3DXQUATERNION(x * f, y * f, z * f, w * f); }
    D3DXQUATERNION operator/(FLOAT f) const { return *this * (1.0f / f); }
    friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) { return q * f; }

    // Compares components, not rotations: q and -q turn a point identically yet compare as
    // different.
    BOOL operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    BOOL operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }

    FLOAT x, y, z, w;
};
typedef D3DXQUATERNION* LPD3DXQUATERNION;

// ---------------------------------------------------------------------------------------------------------------
// Colour: floats (r, g, b, a), 1.0 = full; converts to and from a D3DCOLOR 0xAARRGGBB.

struct D3DXCOLOR
{
    D3DXCOLOR() = default;
    // Shifts each byte down, masks it and divides by 255. For 0x80FF4000 this gives r = 1, g =
    // 64/255 (about 0.251), b = 0 and a = 128/255 (about 0.502).
    D3DXCOLOR(DWORD argb)
        : r(((argb >> 16) & 0xff) / 255.0f), g(((argb >> 8) & 0xff) / 255.0f), b((argb & 0xff) / 255.0f),
          a(((argb >> 24) & 0xff) / 255.0f)
    {
    }
    D3DXCOLOR(const FLOAT* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    // Alpha comes last here, whereas it is the top byte of the packed form.
    D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Each channel clamped to [0, 1] and rounded to the nearest of 0 … 255.
    operator DWORD() const
    {
        auto byte_of = [](FLOAT f) -> DWORD {
            // Written as a negated comparison so that NaN also returns 0; a plain f <= 0 test
            // would let it through to the cast.
            if (!(f > 0.0f))
                return 0;
            // Must come before the cast, since converting a float too large for DWORD is undefined
            // and values just above 1 would spill into the next channel.
            if (f >= 1.0f)
                return 255;
            // Adding 0.5 before truncation rounds to nearest: 0.25 gives 63.75 + 0.5 = 64.25,
            // stored as 64.
            return (DWORD)(f * 255.0f + 0.5f);
        };
        // Each value is at most 255, so the shifted bytes cannot overlap. A colour unpacked from a
        // DWORD packs back to the same DWORD.
        return (byte_of(a) << 24) | (byte_of(r) << 16) | (byte_of(g) << 8) | byte_of(b);
    }
    operator FLOAT*() { return &r; }
    operator const FLOAT*() const { return &r; }
    // Reinterprets the four floats in place, which requires D3DCOLORVALUE to hold r, g, b and a in
    // the same order. No copy is made, so writes through the result alter this colour.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    // Does not clamp, so sums may leave the range 0 to 1: 0.75 + 0.5 stays 1.25 until the DWORD
    // conversion caps it at 255.
    D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR& operator*=(FLOAT f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(FLOAT f) { return *this *= 1.0f / f; }

    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    // Alpha is scaled too, so halving a colour to darken it also halves its opacity; restore a
    // afterwards if that is not wanted.
    D3DXCOLOR operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
    D3DXCOLOR operator/(FLOAT f) const { return *this * (1.0f / f); }
    friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return c * f; }

    BOOL operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    BOOL operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

    // Order matters to the pointer and D3DCOLORVALUE conversions above.
    FLOAT r, g, b, a;
};
// clang-format on
typedef D3DXCOLOR* LPD3DXCOLOR;

// ---------------------------------------------------------------------------------------------------------------
// Vector functions

FLOAT WINAPI D3DXVec2Length(const D3DXVECTOR2* v);
FLOAT WINAPI D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);

FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3* v);
// Saves the square root when lengths are only compared: (3, 4, 0) gives 25 where D3DXVec3Length
// gives 5. Compare against a squared limit.
FLOAT WINAPI D3DXVec3LengthSq(const D3DXVECTOR3* v);
// For unit vectors the result is the cosine of the angle between them; otherwise it is scaled by
// both lengths.
FLOAT WINAPI D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Operand order sets the direction: x cross y gives +z, and swapping a and b flips the sign.
// Parallel inputs give the zero vector.
D3DXVECTOR3* WINAPI D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* WINAPI D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* WINAPI D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* WINAPI D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s);
// a + s (b − a)
D3DXVECTOR3* WINAPI D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s);
// v / |v|; the zero vector gives (0, 0, 0).
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (v, 1) x M, all four components.
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (v, 1) x M divided by its w.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (v, 0) x M: the upper 3x3 only, not normalised.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

FLOAT WINAPI D3DXVec4Length(const D3DXVECTOR4* v);
FLOAT WINAPI D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
// Uses the vector's own w, unlike the D3DXVec3 transforms, which supply 1 or 0, and does not
// divide by the resulting w.
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

// ---------------------------------------------------------------------------------------------------------------
// Matrix functions

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// Zero means the matrix is singular and D3DXMatrixInverse has no result for it.
FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m);
// A x B: A applied first.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// For a pure rotation the transpose is also the inverse, and cheaper to obtain; this does not hold
// once scaling or translation is involved.
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// General 4x4 inverse; a singular M returns NULL and leaves out unchanged. determinant may be NULL.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m);
// The offsets go into _41, _42 and _43, the row that a point's w of 1 picks up.
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz);
// Angles in radians, positive = clockwise looking along the axis towards the origin (left-handed).
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle);
// Expects a unit quaternion; normalise one that has drifted through repeated products, or the
// matrix will no longer be a pure rotation.
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll);
// eye and at must differ, and up must not be parallel to the line between them, because the
// camera's axes come from cross products of those directions.
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up);
// View z = zn maps to depth 0 and z = zf to 1; w, h are the view volume's size at the near plane.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// fovy is the full vertical angle in radians and aspect is width over height. At fovy = pi/2 the
// vertical scale is 1 / tan(pi/4) = 1. zn must be nonzero and differ from zf.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
// Leaves w at 1, so size does not shrink with distance; a view-space x of w / 2 maps to 1.
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// (Msc)^-1 x (Msr)^-1 x Ms x Msr x Msc x (Mrc)^-1 x Mr x Mrc x Mt in the xy plane; NULL pointers mean identity.
D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scaling_centre,
                                              FLOAT scaling_rotation, const D3DXVECTOR2* scaling,
                                              const D3DXVECTOR2* rotation_centre, FLOAT rotation,
                                              const D3DXVECTOR2* translation);

// ---------------------------------------------------------------------------------------------------------------
// Quaternion functions

D3DXQUATERNION* WINAPI D3DXQuaternionIdentity(D3DXQUATERNION* out);
// A negative result for unit quaternions means that the shorter arc between them runs through the
// negated form of one.
FLOAT WINAPI D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
FLOAT WINAPI D3DXQuaternionLength(const D3DXQUATERNION* q);
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Negates x, y and z and keeps w, which equals the inverse only for a unit quaternion.
D3DXQUATERNION* WINAPI D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation of a followed by that of b.
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b);
// The vector part is the axis times sin(angle / 2) and w is cos(angle / 2), so a quarter turn
// about z gives roughly (0, 0, 0.707, 0.707).
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle);
// The unit quaternion of the upper 3x3 of M (translation ignored).
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// Spherical interpolation along the shorter arc; t = 0 gives q1, t = 1 gives +-q2.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                           FLOAT t);

// ---------------------------------------------------------------------------------------------------------------
// Colour functions

D3DXCOLOR* WINAPI D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b);
// Blends alpha along with the colour channels: from 0.2 to 0.6 with s = 0.5 gives 0.4.
D3DXCOLOR* WINAPI D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, FLOAT s);

inline D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat)
{
    // Passes this as both output and left operand, which depends on the multiply accepting an
    // aliased output. The effect of mat is appended after the transform already held.
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

inline D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const
{
    // Left uninitialised because the multiply fills all sixteen elements; the operands stay
    // untouched.
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &mat);
    return r;
}

// As the public header defines it: the product of q1 and q2 in the order that applies q1's rotation first,
// i.e. q1 * q2 = Multiply(q1, q2).
inline D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q)
{
    // The output aliases the left operand here too, so the multiply must not overwrite components
    // it still has to read.
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

// Order matters, as quaternion products do not commute: in a * b * c the rotation of a is applied
// first, matching the matrix operator.
inline D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const
{
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}
