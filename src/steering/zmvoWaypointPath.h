// A tube of constant radius around a polyline of waypoints.
#pragma once

#include "steering/zmvoPath.h"

#include <vector>

// Segment i runs from point i - 1 to point i, for i = 1 ... point count - 1. A closed path stores its first point
// again at the end, so the closing segment is an ordinary one.
//
// The queries carry the result of each segment test through the working fields, so they change the object while
// they run: two queries on one path must not run at the same time.
class zmvoWaypointPath : public virtual zmvoPath
{
  public:
    zmvoWaypointPath(int pointCount, const Vec3* points, float radius, bool closed);
    virtual ~zmvoWaypointPath();

    // Copies the points and works out the segments; run once, by the constructor.
    void Initialise(int pointCount, const Vec3* points, float radius, bool closed);

    Vec3 NearestPointOnPath(const Vec3& point, Vec3& tangent, float& outside) override;
    Vec3 PointAtDistance(float pathDistance) override;
    float DistanceAlongPath(const Vec3& point) override;

    // Distance from point to the segment start-end. The caller has loaded the segment's length and unit direction
    // into the working fields; the nearest point and its distance along the segment are left there.
    float DistanceToSegment(const Vec3& point, const Vec3& start, const Vec3& end);

    int m_iPointCount;                      // given count, plus one when closed
    std::vector<Vec3> m_vPoints;            // m_iPointCount waypoints
    float m_fRadius;                        // radius of the tube
    bool m_bClosed;                         // a closing segment runs back to the first point
    float m_fSegmentLength;                 // working: length of the segment under test
    float m_fSegmentProjection;             // working: distance along it of the nearest point
    Vec3 m_vLocalOffset;                    // working: point minus the segment's start
    Vec3 m_vSegmentNearestPoint;            // working: nearest point of the segment
    Vec3 m_vSegmentDirection;               // working: unit direction of the segment
    std::vector<float> m_vSegmentLengths;   // entry i >= 1: length of segment i; entry 0 unused
    std::vector<Vec3> m_vSegmentDirections; // entry i >= 1: unit direction of segment i; entry 0 zero
    float m_fTotalLength;                   // sum of the segment lengths
};
