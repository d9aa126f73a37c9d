// Three-component vector of 32-bit floats and the scalar helpers of the steering library.
#pragma once

#include <cmath>

// x runs across the desktop, y is the height above it, z runs along it.
class Vec3
{
  public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(const Vec3&) = default;
    Vec3& operator=(const Vec3&) = default;

    Vec3 operator+(const Vec3& b) const
    {
        return Vec3(x + b.x, y + b.y, z + b.z);
    }
    Vec3 operator-(const Vec3& b) const
    {
        return Vec3(x - b.x, y - b.y, z - b.z);
    }
    // Vector times scalar only; there is deliberately no scalar-first form.
    Vec3 operator*(float s) const
    {
        return Vec3(x * s, y * s, z * s);
    }
    Vec3& operator+=(const Vec3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    float Dot(const Vec3& b) const
    {
        return x * b.x + y * b.y + z * b.z;
    }
    // Exact comparison: the zero force is recognised by equality with Vec3Zero, so no tolerance may creep in.
    bool operator==(const Vec3& b) const
    {
        return x == b.x && y == b.y && z == b.z;
    }
    bool operator!=(const Vec3& b) const
    {
        return !(*this == b);
    }

    float LengthSquared() const
    {
        return Dot(*this);
    }
    // Inline: the avoidance behaviours take one or two lengths per pair of vehicles.
    float Length() const
    {
        return std::sqrt(LengthSquared());
    }
    // The unit vector along this one; a zero vector stays zero instead of turning into NaN.
    Vec3 Normalised() const;
    Vec3 Cross(const Vec3& b) const
    {
        return Vec3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    // Shortened to maxLength when longer; otherwise unchanged (a vector of exactly that length included).
    Vec3 TruncateLength(float maxLength) const;
    // unitBasis must be of unit length; it is not normalised here.
    Vec3 ParallelComponent(const Vec3& unitBasis) const
    {
        return unitBasis * Dot(unitBasis);
    }
    Vec3 PerpendicularComponent(const Vec3& unitBasis) const
    {
        return *this - ParallelComponent(unitBasis);
    }
};

// The zero force: behaviours that find nothing to steer for return it.
extern const Vec3 Vec3Zero;

// a + (b - a) * t, with t not clamped.
Vec3 LerpVec3(float t, const Vec3& a, const Vec3& b);

// low below low, high above high, else value.
float ClampFloat(float value, float low, float high);

// One step of a bounded random walk: value moves by up to maxStep either way and is kept in [low, high].
// Draws one number from the C runtime generator.
float RandomDrift(float value, float maxStep, float low, float high);

// A point (x, 0, z) strictly inside the unit circle of the floor plane, by rejection (two draws per attempt).
Vec3 RandomPointInUnitDiskXZ();

// Turns source onto the surface of the cone of half-angle acos(cosineLimit) about unitAxis, keeping its length:
// with keepInside only when it points outside the cone, otherwise only when it points inside.
Vec3 ClampToCone(bool keepInside, const Vec3& source, float cosineLimit, const Vec3& unitAxis);
