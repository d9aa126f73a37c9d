// Steering behaviours: the exact forces of small scenes, the hooks they call, and what they achieve over many steps.
#include "steering/zmvoVehicle.h"
#include "steering/zmvoWaypointPath.h"
#include "steering_expect.h"

#include <cmath>
#include <vector>

#include <windows.h>

namespace
{
// Records the notifications the behaviours send.
class WatchedVehicle : public zmvoVehicle
{
  public:
    // The counters add up over the object's life, so a second call in the same test expects 2, not
    // 1. The other fields keep just the latest notification.
    int overlaps = 0;
    const zmvoVehicle* overlapWith = nullptr;
    int threats = 0;
    const zmvoVehicle* threat = nullptr;
    // Starts at a value no test expects, so a hook that was not called cannot pass for a steer of
    // 0 or 1.
    float threatSteer = 99.0f;
    Vec3 threatOwnPosition, threatOtherPosition;
    int pathFollows = 0;
    Vec3 pathTarget;
    float pathOutside = 0.0f;

    void OnOverlap(const zmvoVehicle& other, float) override
    {
        // Stores the address of the other vehicle, so tests can check which neighbour was chosen
        // and not merely that one was.
        ++overlaps;
        overlapWith = &other;
    }
    void OnCollisionThreat(const zmvoVehicle& other, float steer, const Vec3& own, const Vec3& at) override
    {
        ++threats;
        threat = &other;
        threatSteer = steer;
        threatOwnPosition = own;
        threatOtherPosition = at;
    }
    void OnPathFollow(const Vec3&, const Vec3&, const Vec3& target, float outside) override
    {
        ++pathFollows;
        pathTarget = target;
        pathOutside = outside;
    }
};

// Meant for a fresh vehicle: the side is derived from the new forward and the current up, so up
// must not be parallel to forward. The forward may have any length, as in (-1, 0, 1).
void Place(zmvoVehicle& v, const Vec3& position, const Vec3& forward, float speed, float radius)
{
    v.SetMaxSpeed(5.0f);
    v.SetMaxForce(1.0f);
    v.SetPosition(position);
    v.OrthonormaliseFromForward(forward);
    v.SetSpeed(speed);
    v.SetRadius(radius);
}

float RandomIn(float low, float high)
{
    // Relies on rand() giving 0 to 32767: 0 maps to low and 32767 to high, both included.
    return low + (high - low) * static_cast<float>(rand()) / 32767.0f;
}

TEST(Seek, ForceIsOffsetMinusVelocity)
{
    zmvoVehicle atRest;
    // At rest the velocity is zero, so the force is the plain offset to the target.
    EXPECT_VEC3_EQ(atRest.SeekForce(Vec3(10, 0, 0)), Vec3(10, 0, 0));

    zmvoVehicle atTarget;
    Place(atTarget, Vec3(4, 0, 4), Vec3(1, 0, 0), 3.0f, 1.0f);
    // On the target the offset is zero and minus the velocity is left, 3 along x turned into -3.
    // This braking term lets a seeking vehicle settle instead of swinging past for ever.
    EXPECT_VEC3_EQ(atTarget.SeekForce(Vec3(4, 0, 4)), Vec3(-3, 0, 0));

    // The desired velocity is the whole offset, not one scaled to the maximum speed.
    zmvoVehicle far;
    EXPECT_VEC3_EQ(far.SeekForce(Vec3(0, 0, 1000)), Vec3(0, 0, 1000));
}

TEST(Seek, ReachesItsTarget)
{
    struct Case
    {
        Vec3 start, target, forward;
    };
    const Case cases[] = {
        {Vec3(0, 0, 0), Vec3(300, 0, 200), Vec3(0, 0, 1)},
        // Nearly behind: it must turn round. (Exactly behind, a force straight against forward is turned onto
        // forward at low speed and the vehicle never turns.)
        {Vec3(0, 0, 0), Vec3(5, 0, -250), Vec3(0, 0, 1)},
        {Vec3(-400, 0, 100), Vec3(50, 0, -60), Vec3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        zmvoVehicle v;
        Place(v, c.start, c.forward, 0.0f, 38.0f);
        float nearest = 1e30f;
        // 20000 steps of 0.05 make 1000 time units. At the speed limit of 5 that covers far more
        // than the longest start distance, about 480.
        for (int step = 0; step < 20000; ++step)
        {
            v.IntegrateSteering(v.SeekForce(c.target), 0.05f);
            // The nearest distance shows that the target was reached at some step. The check after
            // the loop looks at the final position, so a mere fly-by does not pass.
            nearest = std::fmin(nearest, (v.GetPosition() - c.target).Length());
        }
        EXPECT_LT(nearest, 1.0f);
        EXPECT_LT((v.GetPosition() - c.target).Length(), 5.0f) << "and it stays there";
    }
}

TEST(Wander, ScalarsDriftInsideTheirBounds)
{
    srand(5);
    zmvoVehicle v;
    float lowest = 0, highest = 0;
    for (int step = 0; step < 20000; ++step)
    {
        // One draw moves a scalar by up to 12 x elapsed: 0.24 for the short steps and 12 for the
        // long ones. A long step usually overshoots the range of -1 to 1, which exercises the
        // clamping.
        const float elapsed = (step % 3 == 0) ? 1.0f : 0.02f; // long steps as well, up to 12 per draw
        const Vec3 w = v.WanderForce(elapsed);
        ASSERT_GE(v.m_fWanderSide, -1.0f);
        ASSERT_LE(v.m_fWanderSide, 1.0f);
        ASSERT_GE(v.m_fWanderUp, -1.0f);
        ASSERT_LE(v.m_fWanderUp, 1.0f);
        // The force has no forward part; it is the two scalars laid along side and up.
        ASSERT_VEC3_NEAR(w, v.GetSide() * v.m_fWanderSide + v.GetUp() * v.m_fWanderUp, 1e-6f);
        lowest = std::fmin(lowest, v.m_fWanderSide);
        highest = std::fmax(highest, v.m_fWanderSide);
    }
    // Exact equality is right here, because a draw that overshoots is clamped to the bound itself.
    EXPECT_EQ(lowest, -1.0f);
    EXPECT_EQ(highest, 1.0f);
}

TEST(Wander, DrawsSideThenUp)
{
    srand(77);
    // Takes the two numbers that the reseeded generator will hand out again below. The declarators
    // are evaluated left to right, so first really is the first draw.
    const int first = rand(), second = rand();
    srand(77);
    zmvoVehicle v;
    v.WanderForce(0.01f);
    // The scalar starts at 0, so after one call it equals the draw: the random number mapped to
    // -1..1, times 12 x 0.01 = 0.12. Swapping the two draws inside WanderForce would exchange the
    // expected values.
    EXPECT_FLOAT_EQ(v.m_fWanderSide, (2.0f * first / 32767.0f - 1.0f) * 0.12f);
    EXPECT_FLOAT_EQ(v.m_fWanderUp, (2.0f * second / 32767.0f - 1.0f) * 0.12f);
}

TEST(Wander, ACharacterWanderingInItsAreaStaysBounded)
{
    // The characters' own use: wander in the floor plane, and head back to the middle once outside the area.
    srand(314);
    zmvoVehicle v;
    Place(v, Vec3(0, 0, 0), Vec3(0, 0, 1), 0.0f, 38.0f);
    const float area = 400.0f;
    float farthest = 0.0f;
    float travelled = 0.0f;
    for (int step = 0; step < 30000; ++step)
    {
        Vec3 w = v.WanderForce(0.05f);
        // Wander also pushes along up. Without this the vehicle would leave the floor and the
        // exact check of y below would fail.
        w.y = 0.0f;
        const Vec3 p = v.GetPosition();
        // Tests each axis by itself, so the area is a square reaching 400 from the middle. The
        // seek force replaces the wander force instead of being added to it.
        if (std::fabs(p.x) > area || std::fabs(p.z) > area)
            w = v.SeekForce(Vec3(0, 0, 0));
        v.IntegrateSteering(w, 0.05f);
        travelled += v.GetSpeed() * 0.05f;
        ASSERT_EQ(v.GetPosition().y, 0.0f);
        farthest = std::fmax(farthest, std::fmax(std::fabs(v.GetPosition().x), std::fabs(v.GetPosition().z)));
    }
    // Seeking starts only after the edge is crossed, and the vehicle needs room to turn round,
    // hence the margin of 100.
    EXPECT_LT(farthest, area + 100.0f);
    EXPECT_GT(travelled, 1000.0f) << "it does wander";
}

TEST(ClosestApproach, HeadOnScene)
{
    zmvoVehicle a, b;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, 38.0f);
    Place(b, Vec3(0, 0, 10), Vec3(0, 0, -1), 1.0f, 38.0f);
    // The gap of 10 closes at 1 + 1 = 2 per time unit, which gives 5.
    EXPECT_FLOAT_EQ(a.TimeToClosestApproach(b), 5.0f);
    // This call also stores where both vehicles will be at the given time; the two members checked
    // next are read after it for that reason.
    EXPECT_FLOAT_EQ(a.ClosestApproachDistance(b, 5.0f), 0.0f);
    EXPECT_VEC3_EQ(a.m_vOwnPositionAtApproach, Vec3(0, 0, 5));
    EXPECT_VEC3_EQ(a.m_vOtherPositionAtApproach, Vec3(0, 0, 5));
}

TEST(ClosestApproach, TimesOfSimpleMotions)
{
    struct Case
    {
        const char* name;
        Vec3 aPos, aFwd;
        float aSpeed;
        Vec3 bPos, bFwd;
        float bSpeed;
        float expected;
    };
    // With equal velocities the relative speed is zero and the result is defined as 0 rather than
    // a division by zero. A negative time means the closest moment has passed: 10 apart and
    // separating at 2 gives -5. When catching up, a gap of 20 closing at 2 gives 10.
    const Case cases[] = {
        {"equal velocities", Vec3(0, 0, 0), Vec3(1, 0, 0), 2.0f, Vec3(5, 0, 5), Vec3(1, 0, 0), 2.0f, 0.0f},
        {"both at rest", Vec3(0, 0, 0), Vec3(0, 0, 1), 0.0f, Vec3(5, 0, 5), Vec3(0, 0, 1), 0.0f, 0.0f},
        {"moving apart", Vec3(0, 0, 0), Vec3(0, 0, -1), 1.0f, Vec3(0, 0, 10), Vec3(0, 0, 1), 1.0f, -5.0f},
        {"crossing", Vec3(-10, 0, 0), Vec3(1, 0, 0), 2.0f, Vec3(0, 0, -10), Vec3(0, 0, 1), 2.0f, 5.0f},
        {"catching up", Vec3(0, 0, 0), Vec3(0, 0, 1), 3.0f, Vec3(0, 0, 20), Vec3(0, 0, 1), 1.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicle a, b;
        Place(a, c.aPos, c.aFwd, c.aSpeed, 1.0f);
        Place(b, c.bPos, c.bFwd, c.bSpeed, 1.0f);
        EXPECT_FLOAT_EQ(a.TimeToClosestApproach(b), c.expected);
    }
}

TEST(AvoidNeighbours, HeadOnThreatSteersToTheSide)
{
    WatchedVehicle a;
    zmvoVehicle b;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, 38.0f);
    Place(b, Vec3(0, 0, 10), Vec3(0, 0, -1), 1.0f, 38.0f);
    const std::vector<zmvoVehicle*> group = {&a, &b};
    // Dead ahead there is no sideways offset to decide by, and the rule then picks a steer of +1.
    // The force is the side vector times the steer, here (-1, 0, 0).
    EXPECT_VEC3_EQ(a.AvoidNeighboursForce(80.0f, group), Vec3(-1, 0, 0));
    EXPECT_EQ(a.threats, 1);
    EXPECT_EQ(a.threat, &b);
    EXPECT_EQ(a.threatSteer, 1.0f);
    EXPECT_VEC3_EQ(a.threatOwnPosition, Vec3(0, 0, 5));
    EXPECT_VEC3_EQ(a.threatOtherPosition, Vec3(0, 0, 5));
}

// The force is the side vector times a steer of -1, 0 or 1, so a dodge towards +x is a steer of
// -1. Times are compared strictly: a meeting after 5 units with a limit of 5 is no threat. In the
// crossing pair, equal speeds still turn, while the slower vehicle keeps its course.
TEST(AvoidNeighbours, CasesOfTheThreatRules)
{
    struct Case
    {
        const char* name;
        Vec3 bPos, bFwd;
        float aSpeed, bSpeed, minTime;
        Vec3 expected;
        // Checked apart from the force, because a slower vehicle on a crossing course reports the
        // threat and yet gets a zero force.
        int threats;
    };
    // A sits at the origin facing +z, radius 38, side (-1, 0, 0).
    const Case cases[] = {
        {"head on, threat a little towards -x: dodge to +x", Vec3(-10, 0, 20), Vec3(0, 0, -1), 1, 1, 80, Vec3(1, 0, 0),
         1},
        {"head on, threat towards +x: dodge to -x", Vec3(10, 0, 20), Vec3(0, 0, -1), 1, 1, 80, Vec3(-1, 0, 0), 1},
        {"too late to matter", Vec3(0, 0, 10), Vec3(0, 0, -1), 1, 1, 5, Vec3(0, 0, 0), 0},
        {"passes wide", Vec3(200, 0, 10), Vec3(0, 0, -1), 1, 1, 80, Vec3(0, 0, 0), 0},
        {"moving apart", Vec3(0, 0, 10), Vec3(0, 0, 1), 0.5f, 3, 80, Vec3(0, 0, 0), 0},
        {"same way, catching one towards -x", Vec3(-10, 0, 30), Vec3(0, 0, 1), 3, 1, 80, Vec3(1, 0, 0), 1},
        {"crossing from +x, faster: turn away", Vec3(30, 0, 30), Vec3(-1, 0, 0), 1, 1, 80, Vec3(1, 0, 0), 1},
        {"crossing, slower: keep course", Vec3(30, 0, 30), Vec3(-1, 0, 0), 1, 2, 80, Vec3(0, 0, 0), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WatchedVehicle a;
        zmvoVehicle b;
        Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), c.aSpeed, 38.0f);
        Place(b, c.bPos, c.bFwd, c.bSpeed, 38.0f);
        // The caller stands last here and first in other tests; it has to be left out wherever it
        // appears.
        const std::vector<zmvoVehicle*> group = {&b, &a};
        EXPECT_VEC3_EQ(a.AvoidNeighboursForce(c.minTime, group), c.expected);
        EXPECT_EQ(a.threats, c.threats);
    }
}

TEST(AvoidNeighbours, SoonestThreatWinsAndTiesGoToTheFirst)
{
    WatchedVehicle a;
    zmvoVehicle near1, near2, later;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, 38.0f);
    Place(later, Vec3(0, 0, 40), Vec3(0, 0, -1), 1.0f, 38.0f);
    Place(near1, Vec3(-1, 0, 10), Vec3(0, 0, -1), 1.0f, 38.0f);
    Place(near2, Vec3(1, 0, 10), Vec3(0, 0, -1), 1.0f, 38.0f);
    // The later threat, due after 20 units, comes first, so it has to be replaced by a sooner one.
    // near1 and near2 both meet the caller after 5 units, and the earlier entry keeps its place.
    const std::vector<zmvoVehicle*> group = {&later, &a, &near1, &near2};
    a.AvoidNeighboursForce(80.0f, group);
    EXPECT_EQ(a.threat, &near1);
}

TEST(AvoidOverlap, PushesSidewaysFromTheFirstOverlap)
{
    WatchedVehicle a;
    zmvoVehicle b;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 0.0f, 38.0f);
    Place(b, Vec3(10, 0, 10), Vec3(0, 0, 1), 0.0f, 38.0f);
    const std::vector<zmvoVehicle*> group = {&a, &b};
    // The vector away from b is (-10, 0, -10). Its part along forward is removed, leaving just the
    // sideways push.
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, group), Vec3(-10, 0, 0));
    EXPECT_EQ(a.overlaps, 1);
    EXPECT_EQ(a.overlapWith, &b);

    // Straight ahead: an overlap, but no sideways push.
    b.SetPosition(Vec3(0, 0, 10));
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, group), Vec3(0, 0, 0));
    EXPECT_EQ(a.overlaps, 2);

    // Exactly touching is not overlapping; a separation widens the test.
    b.SetPosition(Vec3(76, 0, 0));
    // Both radii add up to 76, and the distance has to be smaller than that to count.
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, group), Vec3(0, 0, 0));
    EXPECT_EQ(a.overlaps, 2);
    // A separation of 1 raises the limit to 77. The push is the whole sideways offset of 76, not a
    // unit vector.
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(1.0f, group), Vec3(-76, 0, 0));
    EXPECT_EQ(a.overlaps, 3);
}

TEST(AvoidOverlap, FirstInTheGroupDecides)
{
    zmvoVehicle a, left, right;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 0.0f, 38.0f);
    Place(left, Vec3(-20, 0, 0), Vec3(0, 0, 1), 0.0f, 38.0f);
    Place(right, Vec3(30, 0, 0), Vec3(0, 0, 1), 0.0f, 38.0f);
    // Neither the nearest neighbour nor a sum is used: the sum would be (-10, 0, 0) in both
    // orders, but the results are -30 and 20.
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, {&right, &left, &a}), Vec3(-30, 0, 0));
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, {&left, &right, &a}), Vec3(20, 0, 0));
}

TEST(Avoidance, AGroupOfOnlyTheCallerGivesNothing)
{
    WatchedVehicle a;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, 38.0f);
    const std::vector<zmvoVehicle*> alone = {&a};
    // Compared with the exact zero vector because callers test for it to decide whether another
    // behaviour should take over, as the walking test below does.
    EXPECT_TRUE(a.AvoidOverlapForce(0.0f, alone) == Vec3Zero);
    EXPECT_TRUE(a.AvoidNeighboursForce(80.0f, alone) == Vec3Zero);
    EXPECT_TRUE(a.AvoidOverlapForce(0.0f, {}) == Vec3Zero);
    EXPECT_TRUE(a.AvoidNeighboursForce(80.0f, {}) == Vec3Zero);
    EXPECT_EQ(a.overlaps, 0);
    EXPECT_EQ(a.threats, 0);
}

TEST(Avoidance, EmptyEntriesInTheGroupAreSkipped)
{
    zmvoVehicle a, b;
    Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, 38.0f);
    Place(b, Vec3(10, 0, 10), Vec3(0, 0, 1), 1.0f, 38.0f);
    // Null entries stand both before and after the caller, so skipping has to work at any place in
    // the list.
    const std::vector<zmvoVehicle*> group = {nullptr, &a, nullptr, &b};
    EXPECT_VEC3_EQ(a.AvoidOverlapForce(0.0f, group), Vec3(-10, 0, 0));
    EXPECT_TRUE(a.AvoidNeighboursForce(80.0f, {nullptr}) == Vec3Zero);
}

TEST(Avoidance, OverlappingVehiclesArePushedApart)
{
    // Two characters walking side by side, overlapping; the states' avoidance alone drives them.
    struct Case
    {
        const char* name;
        Vec3 bPos, bFwd;
    };
    const Case cases[] = {
        {"side by side", Vec3(10, 0, 0), Vec3(0, 0, 1)},
        {"diagonal", Vec3(20, 0, 15), Vec3(0, 0, 1)},
        {"crossing", Vec3(30, 0, 5), Vec3(-1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicle a, b;
        Place(a, Vec3(0, 0, 0), Vec3(0, 0, 1), 4.0f, 38.0f);
        Place(b, c.bPos, c.bFwd, 4.0f, 38.0f);
        const std::vector<zmvoVehicle*> list = {&a, &b};
        const float elapsed = 0.05f;
        int overlappingSteps = 0;
        for (int step = 0; step < 4000; ++step)
        {
            // The vehicles move in turn, so b already reacts to the position a has taken in this
            // same step.
            for (zmvoVehicle* v : list)
            {
                Vec3 force = v->AvoidOverlapForce(0.0f, list);
                // Prediction is asked only when there is no push from a present overlap. That
                // includes an overlap straight ahead, where the push is zero too.
                if (force == Vec3Zero)
                    force = v->AvoidNeighboursForce(80.0f * elapsed, list);
                // Keep walking ahead when nothing is in the way.
                v->IntegrateSteering(force + v->GetForward(), elapsed);
            }
            // The comparison adds 1 for each step on which the distance is below the sum of the
            // radii, and 0 otherwise.
            overlappingSteps += (a.GetPosition() - b.GetPosition()).Length() < 76.0f;
        }
        EXPECT_GE((a.GetPosition() - b.GetPosition()).Length(), 76.0f);
        // The limit is half of the 4000 steps. It counts overlapping steps wherever they fall,
        // while the check above looks at the end state.
        EXPECT_LT(overlappingSteps, 2000) << "they part, and stay apart";
    }
}

TEST(AvoidOverlap, ForcePointsAwayFromTheOther)
{
    srand(8);
    for (int i = 0; i < 1000; ++i)
    {
        zmvoVehicle a, b;
        Place(a, Vec3(0, 0, 0), Vec3(RandomIn(-1, 1), 0, RandomIn(-1, 1)), 1.0f, 38.0f);
        // The square reaches about 99 from the middle at its corners, beyond the 76 at which two
        // vehicles touch, so some pairs give no force and are passed over.
        Place(b, Vec3(RandomIn(-70, 70), 0, RandomIn(-70, 70)), Vec3(0, 0, 1), 1.0f, 38.0f);
        const Vec3 f = a.AvoidOverlapForce(0.0f, {&a, &b});
        if (f == Vec3Zero)
            continue;
        // The force is the away vector without its forward part, so this product is the square of
        // the force's length and cannot be negative beyond rounding.
        EXPECT_GE(f.Dot(a.GetPosition() - b.GetPosition()), 0.0f);
        EXPECT_NEAR(f.Dot(a.GetForward()), 0.0f, 1e-3f);
    }
}

// The camera's rectangle path above a 1024 x 768 desktop, open, closed by repeating its first point.
zmvoWaypointPath CameraPath()
{
    // Half of 1024 and half of 768 give the corners at 512 and 384. The legs are 768, 1024, 768
    // and 1024 long, 3584 in total.
    const Vec3 points[] = {Vec3(512, 384, 384), Vec3(512, 384, -384), Vec3(-512, 384, -384), Vec3(-512, 384, 384),
                           Vec3(512, 384, 384)};
    return zmvoWaypointPath(5, points, 20.0f, false);
}

TEST(FollowPath, OnThePathTheRightWayNeedsNoForce)
{
    zmvoWaypointPath path = CameraPath();
    WatchedVehicle v;
    // Halfway along the first leg, which runs from z = 384 to z = -384, so facing -z is the path's
    // own direction.
    Place(v, Vec3(512, 384, 0), Vec3(0, 0, -1), 1.0f, 1.0f);
    EXPECT_TRUE(v.FollowPathForce(11.0f, path) == Vec3Zero);
    // The hook is sent only when the vehicle has to seek, so a count of 0 confirms the early
    // return.
    EXPECT_EQ(v.pathFollows, 0);
}

TEST(FollowPath, WrongWayOrOffThePathSeeksAhead)
{
    zmvoWaypointPath path = CameraPath();
    {
        // On the path but going backwards: seek the point 11 ahead of the present one.
        WatchedVehicle v;
        Place(v, Vec3(512, 384, 0), Vec3(0, 0, 1), 1.0f, 1.0f);
        const Vec3 f = v.FollowPathForce(11.0f, path);
        EXPECT_EQ(v.pathFollows, 1);
        EXPECT_VEC3_NEAR(v.pathTarget, Vec3(512, 384, -11), 1e-3f);
        // Offset minus velocity again: 11 back along z and another 1 to cancel the wrong-way
        // speed, -12 in all.
        EXPECT_VEC3_NEAR(f, Vec3(0, 0, -11) - Vec3(0, 0, 1), 1e-3f);
    }
    {
        // Far from the path (the camera starts above the middle): seek onto it.
        WatchedVehicle v;
        Place(v, Vec3(0, 768, 0), Vec3(0, 0, 1), 0.0f, 1.0f);
        const Vec3 f = v.FollowPathForce(11.0f, path);
        EXPECT_EQ(v.pathFollows, 1);
        EXPECT_GT(v.pathOutside, 0.0f);
        // The speed is 0 here, so no velocity is subtracted and the force is the bare offset to
        // the target.
        EXPECT_VEC3_NEAR(f, v.pathTarget - v.GetPosition(), 1e-3f);
    }
    {
        // At rest on the path: no distance ahead, and standing still is not the right way.
        WatchedVehicle v;
        Place(v, Vec3(512, 384, 0), Vec3(0, 0, -1), 0.0f, 1.0f);
        // The prediction is speed times 11, which is 0 at rest, so the target is the point the
        // vehicle already occupies. The hook shows that the path was followed even though the
        // force has nowhere to pull.
        v.FollowPathForce(11.0f, path);
        EXPECT_EQ(v.pathFollows, 1);
        EXPECT_VEC3_NEAR(v.pathTarget, Vec3(512, 384, 0), 1e-3f);
    }
}

TEST(FollowPath, TheCameraGoesRoundItsPath)
{
    // The camera's tuning and step: mass 1, maximum force 0.1, maximum speed 1, camera time 0.5 per frame, the
    // prediction 22 x that. It starts above the middle, comes onto the path and goes round it, past the closing
    // point, staying near the path all the while once on it.
    zmvoWaypointPath path = CameraPath();
    zmvoVehicle camera;
    // The limits are not set here, unlike in Place: the camera runs on the values a new
    // zmvoVehicle starts with.
    camera.SetPosition(Vec3(0, 768, 0));
    const float elapsed = 0.5f;
    bool onPath = false;
    int wraps = 0;
    float lastDistance = 0.0f;
    float worstOutside = -1e30f;
    // 40000 steps of 0.5 at a speed of 1 cover at most 20000 units, about five and a half laps.
    // Asking for three leaves room for the approach and for slower stretches.
    for (int step = 0; step < 40000; ++step)
    {
        camera.IntegrateSteering(camera.FollowPathForce(22.0f * elapsed, path), elapsed);
        Vec3 tangent;
        float outside = 0.0f;
        // Called for its two outputs. A negative outside means that the position lies within the
        // path's width.
        path.NearestPointOnPath(camera.GetPosition(), tangent, outside);
        // Stays true once set. Later excursions are not forgiven but measured by worstOutside.
        if (!onPath && outside < 0.0f)
            onPath = true;
        if (!onPath)
            continue;
        worstOutside = std::fmax(worstOutside, outside);
        const float distance = path.DistanceAlongPath(camera.GetPosition());
        // At the closing point the distance along the path falls from near 3584 to near 0. The
        // threshold of 1000 separates that fall from small backward slips, which are not laps.
        if (distance < lastDistance - 1000.0f)
            ++wraps;
        lastDistance = distance;
    }
    EXPECT_TRUE(onPath);
    EXPECT_GE(wraps, 3) << "a lap is 3584 units at speed 1 and 0.5 per step";
    // Allows some drift beyond the path's edge, since a vehicle with limited force cannot turn a
    // right-angled corner exactly.
    EXPECT_LT(worstOutside, 60.0f);
}
} // namespace
