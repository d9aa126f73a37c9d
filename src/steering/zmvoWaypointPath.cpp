#include "steering/zmvoWaypointPath.h"

#include <cmath>
#include <limits>

zmvoWaypointPath::zmvoWaypointPath(int pointCount, const Vec3* points, float radius, bool closed)
    : m_iPointCount(0), m_fRadius(0.0f), m_bClosed(false), m_fSegmentLength(0.0f), m_fSegmentProjection(0.0f),
      m_vLocalOffset(0.0f, 0.0f, 0.0f), m_vSegmentNearestPoint(0.0f, 0.0f, 0.0f), m_vSegmentDirection(0.0f, 0.0f, 0.0f),
      m_fTotalLength(0.0f)
{
    Initialise(pointCount, points, radius, closed);
}

zmvoWaypointPath::~zmvoWaypointPath() = default;

void zmvoWaypointPath::Initialise(int pointCount, const Vec3* points, float radius, bool closed)
{
    m_fRadius = radius;
    m_bClosed = closed;
    m_fTotalLength = 0.0f;

    // Without points there is nothing to copy, and nothing to close the path with either.
    const int given = (pointCount > 0 && points != nullptr) ? pointCount : 0;
    m_iPointCount = (closed && given > 0) ? given + 1 : given;

    m_vSegmentLengths.assign(m_iPointCount, 0.0f);
    m_vPoints.assign(m_iPointCount, Vec3());
    m_vSegmentDirections.assign(m_iPointCount, Vec3());

    for (int i = 0; i < m_iPointCount; ++i)
    {
        const int source = (closed && i == m_iPointCount - 1) ? 0 : i;
        m_vPoints[i] = points[source];
        if (i == 0)
            continue;
        const Vec3 d = m_vPoints[i] - m_vPoints[i - 1];
        const float length = d.Length();
        m_vSegmentLengths[i] = length;
        // Two equal consecutive points make a segment of length 0: it gets no direction rather than a NaN one,
        // which makes every query treat it as the single point it is.
        m_vSegmentDirections[i] = length > 0.0f ? d * (1.0f / length) : Vec3();
        m_fTotalLength += length;
    }
}

float zmvoWaypointPath::DistanceToSegment(const Vec3& point, const Vec3& start, const Vec3& end)
{
    m_vLocalOffset = point - start;
    m_fSegmentProjection = m_vSegmentDirection.Dot(m_vLocalOffset);

    if (m_fSegmentProjection < 0.0f)
    {
        m_vSegmentNearestPoint = start;
        m_fSegmentProjection = 0.0f;
        return (point - start).Length();
    }
    if (m_fSegmentProjection > m_fSegmentLength)
    {
        m_vSegmentNearestPoint = end;
        m_fSegmentProjection = m_fSegmentLength;
        return (point - end).Length();
    }
    m_vSegmentNearestPoint = start + m_vSegmentDirection * m_fSegmentProjection;
    return (point - m_vSegmentNearestPoint).Length();
}

Vec3 zmvoWaypointPath::NearestPointOnPath(const Vec3& point, Vec3& tangent, float& outside)
{
    float best = std::numeric_limits<float>::max();
    Vec3 onPath(0.0f, 0.0f, 0.0f);

    for (int i = 1; i < m_iPointCount; ++i)
    {
        m_fSegmentLength = m_vSegmentLengths[i];
        m_vSegmentDirection = m_vSegmentDirections[i];
        const float d = DistanceToSegment(point, m_vPoints[i - 1], m_vPoints[i]);
        // Strict: at a corner the earlier segment keeps the tie.
        if (d < best)
        {
            best = d;
            onPath = m_vSegmentNearestPoint;
            tangent = m_vSegmentDirection;
        }
    }

    outside = (point - onPath).Length() - m_fRadius;
    return onPath;
}

float zmvoWaypointPath::DistanceAlongPath(const Vec3& point)
{
    if (m_iPointCount < 2)
        return 0.0f;

    float best = std::numeric_limits<float>::max();
    float before = 0.0f;
    float result = 0.0f;

    for (int i = 1; i < m_iPointCount; ++i)
    {
        m_fSegmentLength = m_vSegmentLengths[i];
        m_vSegmentDirection = m_vSegmentDirections[i];
        const float d = DistanceToSegment(point, m_vPoints[i - 1], m_vPoints[i]);
        if (d < best)
        {
            best = d;
            result = before + m_fSegmentProjection;
        }
        before += m_fSegmentLength;
    }
    return result;
}

Vec3 zmvoWaypointPath::PointAtDistance(float pathDistance)
{
    if (m_iPointCount == 0)
        return Vec3(0.0f, 0.0f, 0.0f);

    float remaining;
    if (m_bClosed)
    {
        // fmod keeps the sign of pathDistance; a negative remainder lands before the first point on the line of
        // the first segment. A loop of length 0 has no remainder to speak of.
        remaining = m_fTotalLength > 0.0f ? std::fmod(pathDistance, m_fTotalLength) : 0.0f;
    }
    else
    {
        if (pathDistance < 0.0f)
            return m_vPoints[0];
        if (pathDistance >= m_fTotalLength)
            return m_vPoints[m_iPointCount - 1];
        remaining = pathDistance;
    }
    // A distance that is not a number (or an infinite one on a loop) names no place; start from the first point.
    if (!std::isfinite(remaining))
        remaining = 0.0f;

    for (int i = 1; i < m_iPointCount; ++i)
    {
        const float length = m_vSegmentLengths[i];
        if (length < remaining)
        {
            remaining -= length;
            continue;
        }
        // Strict test above: a distance equal to a segment's length ends on that segment.
        const float ratio = length > 0.0f ? remaining / length : 0.0f;
        return LerpVec3(ratio, m_vPoints[i - 1], m_vPoints[i]);
    }
    return Vec3(0.0f, 0.0f, 0.0f);
}
