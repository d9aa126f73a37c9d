// Conversions between the kit's math types and the backend's, and the checks that keep bad numbers out of the world.
#pragma once

#include "physics/backend.h"

#include <cmath>

#include <tokamak.h>

namespace platform::physics
{

inline bool is_finite(f32 value)
{
    return std::isfinite(value);
}

inline bool is_finite(const neV3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline Vec3 to_vec3(const neV3& v)
{
    return Vec3{v[0], v[1], v[2]};
}

inline neV3 to_ne(Vec3 v)
{
    neV3 r;
    return r.Set(v.x, v.y, v.z);
}

inline neM3 to_ne(const Basis& basis)
{
    neM3 r;
    for (int i = 0; i < 3; ++i)
    {
        r[i] = to_ne(basis.column[i]);
    }
    return r;
}

// The proper rotation nearest in spirit to the given columns: x along the first, y in the plane of the first two,
// z completing a right-handed frame. False when the columns are not finite or the first two are parallel or zero.
inline bool to_rotation(const neM3& m, Basis& out)
{
    if (!is_finite(m[0]) || !is_finite(m[1]) || !is_finite(m[2]))
    {
        return false;
    }
    neV3 x = m[0];
    if (!(x.Length() > 1e-6f))
    {
        return false;
    }
    x.Normalize();
    neV3 z = x.Cross(m[1]);
    if (!(z.Length() > 1e-6f))
    {
        return false;
    }
    z.Normalize();
    neV3 y = z.Cross(x);
    out = Basis{{to_vec3(x), to_vec3(y), to_vec3(z)}};
    return true;
}

} // namespace platform::physics
