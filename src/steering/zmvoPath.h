// The three questions a vehicle asks of a path it follows.
#pragma once

#include "steering/Vec3.h"

// No fields. Paths are owned and deleted through their own concrete type, so there is no virtual destructor here;
// it is protected so that nobody deletes one through this interface by mistake.
class zmvoPath
{
  public:
    // The point of the path nearest to point; tangent receives the unit direction of the path there, outside the
    // distance from point to the path minus the path's radius (negative inside its tube).
    virtual Vec3 NearestPointOnPath(const Vec3& point, Vec3& tangent, float& outside) = 0;
    // The point at pathDistance along the path from its first point.
    virtual Vec3 PointAtDistance(float pathDistance) = 0;
    // The distance along the path, from its first point, of the point of the path nearest to point.
    virtual float DistanceAlongPath(const Vec3& point) = 0;

  protected:
    ~zmvoPath() = default;
};
