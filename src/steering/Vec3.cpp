#include "steering/Vec3.h"

#include <cmath>

#include <windows.h>

const Vec3 Vec3Zero(0.0f, 0.0f, 0.0f);

Vec3 Vec3::Normalised() const
{
    const float length = Length();
    if (length > 0.0f)
        return Vec3(x / length, y / length, z / length);
    return *this;
}

Vec3 Vec3::TruncateLength(float maxLength) const
{
    const float lengthSquared = LengthSquared();
    if (lengthSquared > maxLength * maxLength)
        return *this * (maxLength / std::sqrt(lengthSquared));
    return *this;
}

Vec3 LerpVec3(float t, const Vec3& a, const Vec3& b)
{
    return a + (b - a) * t;
}

float ClampFloat(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

namespace
{
// One draw of the C runtime generator mapped onto [-1, 1]: 0 gives -1, 32767 gives exactly 1.
float RandomSigned()
{
    const int r = rand();
    return 2.0f * static_cast<float>(r) / 32767.0f - 1.0f;
}
} // namespace

float RandomDrift(float value, float maxStep, float low, float high)
{
    const float next = value + RandomSigned() * maxStep;
    if (next < low)
        return low;
    if (next > high)
        return high;
    return next;
}

Vec3 RandomPointInUnitDiskXZ()
{
    for (;;)
    {
        // Two statements, so that x always takes the first draw of the pair.
        const float x = RandomSigned();
        const float z = RandomSigned();
        if (std::sqrt(x * x + z * z) < 1.0f)
            return Vec3(x, 0.0f, z);
    }
}

Vec3 ClampToCone(bool keepInside, const Vec3& source, float cosineLimit, const Vec3& unitAxis)
{
    const float length = source.Length();
    if (length == 0.0f)
        return source;

    const Vec3 direction(source.x / length, source.y / length, source.z / length);
    const float cosine = direction.Dot(unitAxis);
    const bool adjust = keepInside ? cosine < cosineLimit : cosine > cosineLimit;
    if (!adjust)
        return source;

    const Vec3 sideways = source.PerpendicularComponent(unitAxis).Normalised();
    // A limit outside [-1, 1] names no real cone; keep the sine real so the result stays finite.
    const float sineSquared = 1.0f - cosineLimit * cosineLimit;
    const float sine = sineSquared > 0.0f ? std::sqrt(sineSquared) : 0.0f;
    return (unitAxis * cosineLimit + sideways * sine) * length;
}
