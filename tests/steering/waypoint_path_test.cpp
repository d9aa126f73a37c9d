// The waypoint path: the three queries on the small square and on the camera's rectangle, and degenerate paths.
#include "steering/zmvoWaypointPath.h"
#include "steering_expect.h"

#include <cmath>

namespace
{
const Vec3 kSquare[] = {Vec3(1, 0, 1), Vec3(1, 0, -1), Vec3(-1, 0, -1), Vec3(-1, 0, 1), Vec3(1, 0, 1)};

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(WaypointPath, BuildsSegments)
{
    zmvoWaypointPath open(5, kSquare, 0.2f, false);
    EXPECT_EQ(open.m_iPointCount, 5);
    EXPECT_FLOAT_EQ(open.m_fTotalLength, 8.0f);
    EXPECT_VEC3_EQ(open.m_vSegmentDirections[0], Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(open.m_vSegmentDirections[1], Vec3(0, 0, -1));
    EXPECT_VEC3_EQ(open.m_vSegmentDirections[2], Vec3(-1, 0, 0));
    EXPECT_FLOAT_EQ(open.m_vSegmentLengths[4], 2.0f);

    zmvoWaypointPath closed(4, kSquare, 0.2f, true);
    EXPECT_EQ(closed.m_iPointCount, 5);
    EXPECT_VEC3_EQ(closed.m_vPoints[4], Vec3(1, 0, 1));
    EXPECT_FLOAT_EQ(closed.m_fTotalLength, 8.0f);
}

TEST(WaypointPath, PointAtDistanceOnTheOpenSquare)
{
    zmvoWaypointPath path(5, kSquare, 0.2f, false);
    struct Case
    {
        float distance;
        Vec3 expected;
    };
    const Case cases[] = {
        {3, Vec3(0, 0, -1)},      {2, Vec3(1, 0, -1)},      {-5, Vec3(1, 0, 1)},
        {8, Vec3(1, 0, 1)},       {100, Vec3(1, 0, 1)},     {0, Vec3(1, 0, 1)},
        {0.5f, Vec3(1, 0, 0.5f)}, {7.5f, Vec3(0.5f, 0, 1)}, {6, Vec3(-1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_VEC3_EQ(path.PointAtDistance(c.distance), c.expected);
    }
}

TEST(WaypointPath, PointAtDistanceOnTheClosedSquareWraps)
{
    zmvoWaypointPath path(4, kSquare, 0.2f, true);
    EXPECT_VEC3_EQ(path.PointAtDistance(11), Vec3(0, 0, -1));
    EXPECT_VEC3_EQ(path.PointAtDistance(3), Vec3(0, 0, -1));
    EXPECT_VEC3_EQ(path.PointAtDistance(8), Vec3(1, 0, 1));
    EXPECT_VEC3_EQ(path.PointAtDistance(16.5f), Vec3(1, 0, 0.5f));
    // A negative remainder lies before the first point, on the line of the first segment.
    EXPECT_VEC3_EQ(path.PointAtDistance(-1), Vec3(1, 0, 2));
}

TEST(WaypointPath, NearestPointAndDistanceAlong)
{
    zmvoWaypointPath path(5, kSquare, 0.2f, false);
    struct Case
    {
        const char* name;
        Vec3 point;
        Vec3 nearest;
        Vec3 tangent;
        float outside;
        float along;
    };
    const Case cases[] = {
        {"beside the second segment", Vec3(0, 0, -1.5f), Vec3(0, 0, -1), Vec3(-1, 0, 0), 0.3f, 3},
        {"corner: the first segment wins", Vec3(1, 0, -1), Vec3(1, 0, -1), Vec3(0, 0, -1), -0.2f, 2},
        {"inside the square near the third", Vec3(-0.9f, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), -0.1f, 5},
        {"start and end coincide: the first wins", Vec3(1.5f, 0, 1.5f), Vec3(1, 0, 1), Vec3(0, 0, -1),
         std::sqrt(0.5f) - 0.2f, 0},
        {"above the path", Vec3(1, 3, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), 2.8f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vec3 tangent(9, 9, 9);
        float outside = 99.0f;
        EXPECT_VEC3_NEAR(path.NearestPointOnPath(c.point, tangent, outside), c.nearest, 1e-6f);
        EXPECT_VEC3_EQ(tangent, c.tangent);
        EXPECT_NEAR(outside, c.outside, 1e-6f);
        EXPECT_NEAR(path.DistanceAlongPath(c.point), c.along, 1e-6f);
    }
}

// The camera path for a 1024 x 768 desktop: a rectangle at height 384, open, its first point repeated at the end.
const Vec3 kCamera[] = {Vec3(512, 384, 384), Vec3(512, 384, -384), Vec3(-512, 384, -384), Vec3(-512, 384, 384),
                        Vec3(512, 384, 384)};

TEST(WaypointPath, CameraRectangleQueries)
{
    zmvoWaypointPath path(5, kCamera, 20.0f, false);
    ASSERT_FLOAT_EQ(path.m_fTotalLength, 3584.0f);

    Vec3 tangent;
    float outside = 0.0f;
    // Above the desktop's centre the short sides (x = +-512) are 512 away, the long ones (z = +-384) 384 away;
    // of the two long sides the earlier, the second segment, wins the tie.
    EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(0, 384, 0), tangent, outside), Vec3(0, 384, -384));
    EXPECT_VEC3_EQ(tangent, Vec3(-1, 0, 0));
    EXPECT_FLOAT_EQ(outside, 364.0f);
    EXPECT_FLOAT_EQ(path.DistanceAlongPath(Vec3(0, 384, 0)), 768.0f + 512.0f);

    // A point of the desktop under the path: height counts in the distance, not in the distance along.
    EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(-512, 0, 0), tangent, outside), Vec3(-512, 384, 0));
    EXPECT_VEC3_EQ(tangent, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(outside, 364.0f);
    EXPECT_FLOAT_EQ(path.DistanceAlongPath(Vec3(-512, 0, 0)), 768.0f + 1024.0f + 384.0f);

    struct Case
    {
        float distance;
        Vec3 expected;
    };
    const Case cases[] = {
        {0, Vec3(512, 384, 384)},    {384, Vec3(512, 384, 0)},    {768, Vec3(512, 384, -384)},
        {1280, Vec3(0, 384, -384)},  {2176, Vec3(-512, 384, 0)},  {3072, Vec3(0, 384, 384)},
        {3583, Vec3(511, 384, 384)}, {3584, Vec3(512, 384, 384)}, {5000, Vec3(512, 384, 384)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_VEC3_NEAR(path.PointAtDistance(c.distance), c.expected, 1e-3f);
        // Distance along the path inverts the point at a distance, except at the closing point (below).
        if (c.distance > 0 && c.distance < 3584)
        {
            EXPECT_NEAR(path.DistanceAlongPath(c.expected), c.distance, 1e-3f);
        }
    }
}

TEST(WaypointPath, CameraRectangleWrapsAtTheClosingPoint)
{
    zmvoWaypointPath path(5, kCamera, 20.0f, false);
    // Just before the closing point the distance along is nearly the whole length; at the point itself the first
    // segment wins the tie and it is 0 again; just past it, on the first segment, it grows from 0.
    EXPECT_NEAR(path.DistanceAlongPath(Vec3(511.5f, 384, 384)), 3583.5f, 1e-3f);
    EXPECT_EQ(path.DistanceAlongPath(Vec3(512, 384, 384)), 0.0f);
    EXPECT_NEAR(path.DistanceAlongPath(Vec3(512, 384, 383)), 1.0f, 1e-3f);
    // Outside the corner, beyond both segments' ends, the first segment wins as well.
    EXPECT_EQ(path.DistanceAlongPath(Vec3(600, 384, 450)), 0.0f);

    Vec3 tangent;
    float outside = 0.0f;
    EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(512, 384, 384), tangent, outside), Vec3(512, 384, 384));
    EXPECT_VEC3_EQ(tangent, Vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(outside, -20.0f);

    // Past its end the open path stays on the closing point, which is its start.
    EXPECT_VEC3_EQ(path.PointAtDistance(3583.5f + 11.0f), path.PointAtDistance(0.0f));

    // The same rectangle built closed wraps the distance itself.
    zmvoWaypointPath loop(4, kCamera, 20.0f, true);
    EXPECT_VEC3_NEAR(loop.PointAtDistance(3584.0f + 384.0f), Vec3(512, 384, 0), 1e-3f);
    EXPECT_VEC3_NEAR(loop.PointAtDistance(3583.5f + 11.0f), Vec3(512, 384, 373.5f), 1e-3f);
}

TEST(WaypointPath, SinglePoint)
{
    const Vec3 only(3, 0, 4);
    zmvoWaypointPath path(1, &only, 1.0f, false);
    EXPECT_EQ(path.DistanceAlongPath(Vec3(10, 0, 10)), 0.0f);
    Vec3 tangent(7, 7, 7);
    float outside = 0.0f;
    EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(0, 0, 2), tangent, outside), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(tangent, Vec3(7, 7, 7));
    EXPECT_FLOAT_EQ(outside, 2.0f - 1.0f);
    for (float d : {-10.0f, 0.0f, 0.5f, 100.0f})
        EXPECT_VEC3_EQ(path.PointAtDistance(d), only) << d;

    // Closed, it is a loop of length 0: every query still answers finitely.
    zmvoWaypointPath loop(1, &only, 1.0f, true);
    EXPECT_EQ(loop.m_iPointCount, 2);
    for (float d : {-10.0f, 0.0f, 3.0f})
        EXPECT_VEC3_EQ(loop.PointAtDistance(d), only) << d;
    EXPECT_EQ(loop.DistanceAlongPath(Vec3(1, 1, 1)), 0.0f);
    EXPECT_VEC3_EQ(loop.NearestPointOnPath(Vec3(1, 1, 1), tangent, outside), only);
}

TEST(WaypointPath, RepeatedPointsGiveFiniteAnswers)
{
    const Vec3 points[] = {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 3)};
    zmvoWaypointPath path(5, points, 0.5f, false);
    EXPECT_FLOAT_EQ(path.m_fTotalLength, 7.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(IsFinite(path.m_vSegmentDirections[i])) << i;

    struct Case
    {
        float distance;
        Vec3 expected;
    };
    const Case cases[] = {{0, Vec3(0, 0, 0)}, {2, Vec3(2, 0, 0)}, {4, Vec3(4, 0, 0)}, {5.5f, Vec3(4, 0, 1.5f)}};
    for (const Case& c : cases)
        EXPECT_VEC3_EQ(path.PointAtDistance(c.distance), c.expected) << c.distance;

    Vec3 tangent;
    float outside = 0.0f;
    const Vec3 nearest = path.NearestPointOnPath(Vec3(2, 0, 1), tangent, outside);
    EXPECT_VEC3_EQ(nearest, Vec3(2, 0, 0));
    EXPECT_VEC3_EQ(tangent, Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(path.DistanceAlongPath(Vec3(2, 0, 1)), 2.0f);
    EXPECT_FLOAT_EQ(path.DistanceAlongPath(Vec3(5, 0, 2)), 6.0f);

    // A closed loop of one repeated point.
    const Vec3 same[] = {Vec3(1, 2, 3), Vec3(1, 2, 3)};
    zmvoWaypointPath loop(2, same, 0.5f, true);
    EXPECT_VEC3_EQ(loop.PointAtDistance(5.0f), Vec3(1, 2, 3));
}

TEST(WaypointPath, EmptyPathAnswersWithoutReadingPoints)
{
    for (bool closed : {false, true})
    {
        SCOPED_TRACE(closed);
        zmvoWaypointPath path(0, nullptr, 1.0f, closed);
        EXPECT_EQ(path.m_iPointCount, 0);
        EXPECT_VEC3_EQ(path.PointAtDistance(3.0f), Vec3(0, 0, 0));
        EXPECT_EQ(path.DistanceAlongPath(Vec3(1, 1, 1)), 0.0f);
        Vec3 tangent;
        float outside = 0.0f;
        EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(0, 3, 4), tangent, outside), Vec3(0, 0, 0));
        EXPECT_FLOAT_EQ(outside, 4.0f);
    }
    const Vec3 one(1, 1, 1);
    zmvoWaypointPath negative(-3, &one, 1.0f, true);
    EXPECT_EQ(negative.m_iPointCount, 0);
}

TEST(WaypointPath, DistanceThatIsNotANumber)
{
    zmvoWaypointPath open(5, kSquare, 0.2f, false);
    zmvoWaypointPath loop(4, kSquare, 0.2f, true);
    EXPECT_VEC3_EQ(open.PointAtDistance(std::nanf("")), Vec3(1, 0, 1));
    EXPECT_VEC3_EQ(loop.PointAtDistance(std::nanf("")), Vec3(1, 0, 1));
    EXPECT_VEC3_EQ(loop.PointAtDistance(INFINITY), Vec3(1, 0, 1));
}

TEST(WaypointPath, QueriedThroughThePathInterface)
{
    zmvoWaypointPath concrete(5, kSquare, 0.2f, false);
    zmvoPath& path = concrete;
    Vec3 tangent;
    float outside = 0.0f;
    EXPECT_VEC3_EQ(path.PointAtDistance(3), Vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(path.DistanceAlongPath(Vec3(0, 0, -1.5f)), 3.0f);
    EXPECT_VEC3_EQ(path.NearestPointOnPath(Vec3(0, 0, -1.5f), tangent, outside), Vec3(0, 0, -1));
}
} // namespace
