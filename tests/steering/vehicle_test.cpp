// The vehicle base: defaults, the integration step with its exact values, and the limits under long integration.
#include "steering/zmvoVehicle.h"
#include "steering_expect.h"

#include <cmath>

#include <windows.h>

namespace
{
// The tuning the characters give themselves.
void TuneLikeACharacter(zmvoVehicle& v)
{
    // Reset has to come first: it puts the maximum speed back to 1 and the radius to 0.5 and would
    // wipe out the values set below.
    v.Reset();
    v.SetMass(1.0f);
    v.SetSpeed(0.0f);
    v.SetMaxForce(1.0f);
    v.SetMaxSpeed(5.0f);
    v.SetRadius(38.0f);
}

// Uniform over [low, high] with both ends included, since a draw runs from 0 to 32767. Callers
// seed the generator themselves.
float RandomIn(float low, float high)
{
    return low + (high - low) * static_cast<float>(rand()) / 32767.0f;
}

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(Vehicle, NewVehicleDefaults)
{
    const zmvoVehicle v;
    // The three axes belong together: side is forward cross up, and z cross y gives -x.
    EXPECT_VEC3_EQ(v.GetSide(), Vec3(-1, 0, 0));
    EXPECT_VEC3_EQ(v.GetUp(), Vec3(0, 1, 0));
    EXPECT_VEC3_EQ(v.GetForward(), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(v.GetPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(v.GetMass(), 1.0f);
    EXPECT_EQ(v.GetRadius(), 0.5f);
    EXPECT_EQ(v.GetSpeed(), 0.0f);
    EXPECT_EQ(v.GetMaxForce(), 0.1f);
    EXPECT_EQ(v.GetMaxSpeed(), 1.0f);
    EXPECT_VEC3_EQ(v.m_vSmoothedAcceleration, Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(v.GetVelocity(), Vec3(0, 0, 0));
    EXPECT_EQ(v.m_fWanderSide, 0.0f);
    EXPECT_EQ(v.m_fWanderUp, 0.0f);
    EXPECT_VEC3_EQ(v.m_vOwnPositionAtApproach, Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(v.m_vOtherPositionAtApproach, Vec3(0, 0, 0));
}

TEST(Vehicle, ResetRestoresTuningButKeepsApproachPositions)
{
    zmvoVehicle v;
    TuneLikeACharacter(v);
    v.SetPosition(Vec3(4, 0, 4));
    v.SetSpeed(3.0f);
    v.m_fWanderSide = 0.5f;
    v.m_vSmoothedAcceleration = Vec3(1, 1, 1);
    // A value that no default has, so that surviving Reset can be told from being set to zero.
    v.m_vOwnPositionAtApproach = Vec3(9, 9, 9);
    v.Reset();
    EXPECT_VEC3_EQ(v.GetPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(v.GetSpeed(), 0.0f);
    EXPECT_EQ(v.GetMaxSpeed(), 1.0f);
    EXPECT_EQ(v.GetRadius(), 0.5f);
    EXPECT_EQ(v.m_fWanderSide, 0.0f);
    EXPECT_VEC3_EQ(v.m_vSmoothedAcceleration, Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(v.m_vOwnPositionAtApproach, Vec3(9, 9, 9));
}

TEST(Vehicle, VelocityAndPrediction)
{
    zmvoVehicle v;
    v.SetMaxSpeed(5.0f);
    v.SetPosition(Vec3(1, 0, 2));
    v.OrthonormaliseFromForward(Vec3(1, 0, 0));
    v.SetSpeed(2.0f);
    EXPECT_VEC3_EQ(v.GetVelocity(), Vec3(2, 0, 0));
    // A straight line at the present velocity: (1, 0, 2) + 3 * (2, 0, 0) = (7, 0, 2).
    EXPECT_VEC3_EQ(v.PredictPosition(3.0f), Vec3(7, 0, 2));
    EXPECT_VEC3_EQ(v.PredictPosition(0.0f), Vec3(1, 0, 2));
}

struct StepCase
{
    const char* name;
    Vec3 force;
    float mass;
    Vec3 expectedSmoothed;
};

// The mass 2 row shows the order of the steps: force 3 is cut to 1, halved to 0.5 and blended in
// at 0.4, giving 0.2. Dividing by the mass first would give 1.5, cut to 1, and end at 0.4.
TEST(Vehicle, FirstStepFromRest)
{
    // At rest the force is turned onto forward, cut to the maximum force, divided by the mass, and blended in at
    // the rate of a long step (0.4).
    const StepCase cases[] = {
        {"sideways force turned ahead", Vec3(1, 0, 0), 1.0f, Vec3(0, 0, 0.4f)},
        {"long force cut before the mass", Vec3(0, 0, 3), 1.0f, Vec3(0, 0, 0.4f)},
        {"heavier body accelerates less", Vec3(0, 0, 3), 2.0f, Vec3(0, 0, 0.2f)},
        {"backward force turned ahead", Vec3(0, 0, -0.5f), 1.0f, Vec3(0, 0, 0.2f)},
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicle v;
        v.SetMass(c.mass);
        v.SetMaxForce(1.0f);
        v.SetMaxSpeed(5.0f);
        // The position moves by the new velocity, so after a step of 1 from rest at the origin the
        // speed, the position and the smoothed acceleration agree, and one expected vector serves
        // all three checks.
        v.IntegrateSteering(c.force, 1.0f);
        EXPECT_VEC3_EQ(v.m_vSmoothedAcceleration, c.expectedSmoothed);
        EXPECT_FLOAT_EQ(v.GetSpeed(), c.expectedSmoothed.z);
        EXPECT_VEC3_EQ(v.GetPosition(), c.expectedSmoothed);
        EXPECT_VEC3_EQ(v.GetForward(), Vec3(0, 0, 1));
        EXPECT_VEC3_EQ(v.GetSide(), Vec3(-1, 0, 0));
    }
}

// The rate is 9 times the step, held between 0.15 and 0.4: 0.02 gives 0.18 and 0.0444 gives
// 0.3996, while 0.001 is raised to 0.15 and 0.05, which would give 0.45, is cut to 0.4.
TEST(Vehicle, BlendRateFollowsTheStepLength)
{
    struct Case
    {
        float elapsed;
        float rate;
    };
    const Case cases[] = {
        {0.001f, 0.15f},    {0.0166f, 0.15f}, {0.02f, 0.18f}, {0.03f, 0.27f},
        {0.0444f, 0.3996f}, {0.05f, 0.4f},    {1.0f, 0.4f},   {30.0f, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        // Moving fast, so nothing is turned, and pushed straight ahead by exactly 1.
        zmvoVehicle v;
        // A maximum force of 10 and the default mass of 1 leave the push of 1 whole, so blending
        // from zero makes the smoothed acceleration equal to the rate. Even the step of 30 adds
        // only 12 to the speed, far below the maximum.
        v.SetMaxForce(10.0f);
        v.SetMaxSpeed(1000.0f);
        v.SetSpeed(500.0f);
        v.IntegrateSteering(Vec3(0, 0, 1), c.elapsed);
        EXPECT_NEAR(v.m_vSmoothedAcceleration.z, c.rate, 1e-6f);
        EXPECT_FLOAT_EQ(v.GetSpeed(), 500.0f + c.rate * c.elapsed);
    }
}

TEST(Vehicle, ZeroStepMovesNothing)
{
    zmvoVehicle v;
    TuneLikeACharacter(v);
    v.SetPosition(Vec3(3, 0, -2));
    v.OrthonormaliseFromForward(Vec3(1, 0, 1));
    v.SetSpeed(2.0f);
    v.m_vSmoothedAcceleration = Vec3(0.1f, 0, 0.2f);
    const Vec3 forward = v.GetForward();
    // A step of 0 has to skip the blend altogether, because the lower bound of 0.15 on the rate
    // would still pull the smoothed acceleration towards this force.
    v.IntegrateSteering(Vec3(5, 0, -5), 0.0f);
    EXPECT_VEC3_EQ(v.m_vSmoothedAcceleration, Vec3(0.1f, 0, 0.2f));
    EXPECT_FLOAT_EQ(v.GetSpeed(), 2.0f);
    EXPECT_VEC3_EQ(v.GetPosition(), Vec3(3, 0, -2));
    EXPECT_VEC3_NEAR(v.GetForward(), forward, 1e-6f);
}

TEST(Vehicle, ZeroForceAtRestKeepsEverything)
{
    zmvoVehicle v;
    TuneLikeACharacter(v);
    v.OrthonormaliseFromForward(Vec3(1, 0, -1));
    const Vec3 side = v.GetSide(), forward = v.GetForward();
    EXPECT_TRUE(v.LimitSteeringAtLowSpeed(Vec3(0, 0, 0), 0.1f) == Vec3Zero);
    for (int i = 0; i < 10; ++i)
        v.IntegrateSteering(Vec3(0, 0, 0), 0.05f);
    EXPECT_EQ(v.GetSpeed(), 0.0f);
    EXPECT_VEC3_EQ(v.GetPosition(), Vec3(0, 0, 0));
    // A velocity of zero has no direction to align to, so the old axes must stay; normalising it
    // could only give zero or NaN.
    EXPECT_VEC3_EQ(v.GetSide(), side);
    EXPECT_VEC3_EQ(v.GetForward(), forward);
}

TEST(Vehicle, TurningConeOpensWithSpeed)
{
    // Maximum speed 5, so the turning limit applies up to speed 1.
    struct Case
    {
        const char* name;
        float speed;
        float expectedCosine; // cosine between the turned force and forward
    };
    // The cosine follows 1 - 2 * (speed / limit)^20, from 1 at rest to -1 at the limit. At 80
    // percent 0.8^20 is about 0.0115, giving 0.977 or 12.3 degrees; at 90 percent it is about
    // 0.122, giving 0.757 or 40.8 degrees. The cone therefore stays narrow for most of the range
    // and opens only near its end.
    const Case cases[] = {
        {"at rest straight ahead", 0.0f, 1.0f},
        {"half the limit", 0.5f, static_cast<float>(1.0 - 2.0 * std::pow(0.5, 20.0))},
        {"80 percent: 12.3 degrees", 0.8f, std::cos(12.3f * 3.14159265f / 180.0f)},
        {"90 percent: 40.8 degrees", 0.9f, std::cos(40.8f * 3.14159265f / 180.0f)},
    };
    const Vec3 force(-3, 0, 0); // straight across forward, towards the side axis
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicle v;
        TuneLikeACharacter(v);
        // Must follow the tuning, which sets the speed to 0.
        v.SetSpeed(c.speed);
        const Vec3 turned = v.LimitSteeringAtLowSpeed(force, 0.1f);
        EXPECT_NEAR(turned.Length(), 3.0f, 1e-5f);
        // The force stands at 90 degrees to forward, outside each of these cones, so it ends on
        // the surface and its cosine is the limit itself.
        EXPECT_NEAR(turned.Normalised().Dot(v.GetForward()), c.expectedCosine, 2e-3f);
        EXPECT_LE(turned.x, 0.0f) << "turned towards the side the force points to";
    }

    // At the limit and above, nothing is turned.
    for (float speed : {1.0f, 1.0001f, 3.0f})
    {
        zmvoVehicle v;
        TuneLikeACharacter(v);
        v.SetSpeed(speed);
        EXPECT_VEC3_NEAR(v.LimitSteeringAtLowSpeed(force, 0.1f), force, 1e-5f) << speed;
    }
}

TEST(Vehicle, LimitsHoldUnderLongIntegration)
{
    // The fixed seed repeats the same 40000 steps on every run, so a failure can be reproduced.
    srand(2024);
    for (int run = 0; run < 20; ++run)
    {
        zmvoVehicle v;
        v.SetMass(RandomIn(0.5f, 3.0f));
        v.SetMaxForce(RandomIn(0.05f, 5.0f));
        v.SetMaxSpeed(RandomIn(0.5f, 8.0f));
        // The force is clipped before it is divided by the mass, so the largest acceleration is
        // the quotient of the two.
        const float accelerationLimit = v.GetMaxForce() / v.GetMass();
        for (int step = 0; step < 2000; ++step)
        {
            const Vec3 force(RandomIn(-20, 20), RandomIn(-2, 2), RandomIn(-20, 20));
            // The range covers all three parts of the blend rate: its floor below about 0.0167,
            // the slope, and its cap above about 0.0444.
            const float elapsed = RandomIn(0.0f, 0.2f);
            const Vec3 before = v.GetPosition();
            v.IntegrateSteering(force, elapsed);

            // The small factor leaves room for rounding when a velocity is scaled down to the
            // maximum.
            ASSERT_LE(v.GetSpeed(), v.GetMaxSpeed() * (1 + 1e-6f));
            ASSERT_GE(v.GetSpeed(), 0.0f);
            // The smoothed acceleration is a blend of clipped accelerations and so stays within their bound.
            ASSERT_LE(v.m_vSmoothedAcceleration.Length(), accelerationLimit * (1 + 1e-5f));
            // It moved by its new velocity, and it faces where it goes.
            ASSERT_VEC3_NEAR(v.GetPosition() - before, v.GetVelocity() * elapsed, 1e-4f);
            // Without motion there is no direction to face, so the axes are checked only while it
            // moves.
            if (v.GetSpeed() > 0.0f)
            {
                ASSERT_NEAR(v.GetForward().Length(), 1.0f, 1e-4f);
                ASSERT_NEAR(v.GetSide().Dot(v.GetForward()), 0.0f, 1e-4f);
                ASSERT_NEAR(v.GetUp().Dot(v.GetForward()), 0.0f, 1e-4f);
            }
        }
    }
}

TEST(Vehicle, ZeroMassStaysFinite)
{
    zmvoVehicle v;
    // Dividing by this mass would give infinity, or NaN for a zero component, and one bad step
    // would spoil the position for good. The speed must still grow, so dropping the force is no
    // answer either.
    v.SetMass(0.0f);
    v.SetMaxForce(1.0f);
    v.SetMaxSpeed(5.0f);
    for (int i = 0; i < 100; ++i)
        v.IntegrateSteering(Vec3(0.3f, 0, 1), 0.05f);
    EXPECT_TRUE(IsFinite(v.GetPosition()));
    EXPECT_TRUE(IsFinite(v.GetForward()));
    EXPECT_GT(v.GetSpeed(), 0.0f);
}

TEST(Vehicle, ZeroMaximumSpeedStaysFiniteAndStill)
{
    zmvoVehicle v;
    // The turning limit, a fifth of the maximum speed, is 0 here as well, so at rest the ratio of
    // speed to limit would be 0/0.
    v.SetMaxSpeed(0.0f);
    v.IntegrateSteering(Vec3(1, 0, 1), 0.05f);
    EXPECT_TRUE(IsFinite(v.GetPosition()));
    EXPECT_EQ(v.GetSpeed(), 0.0f);
    EXPECT_VEC3_EQ(v.GetPosition(), Vec3(0, 0, 0));
}

// The virtual slots of the integration: a derived vehicle sees every call.
class RecordingVehicle : public zmvoVehicle
{
  public:
    int limits = 0;
    int aligns = 0;
    Vec3 LimitSteeringAtLowSpeed(const Vec3& force, float elapsed) override
    {
        // Counts, then forwards to the base, so the integration runs as it does for a plain
        // vehicle.
        ++limits;
        return zmvoVehicle::LimitSteeringAtLowSpeed(force, elapsed);
    }
    void AlignToVelocity(const Vec3& v, float elapsed) override
    {
        ++aligns;
        zmvoVehicle::AlignToVelocity(v, elapsed);
    }
};

TEST(Vehicle, IntegrationGoesThroughTheVirtualSlots)
{
    RecordingVehicle v;
    // IntegrateSteering is not overridden, so the counters rise only if the base code makes its
    // inner calls virtually, once each per step.
    zmvoVehicle& base = v;
    base.IntegrateSteering(Vec3(0, 0, 1), 0.1f);
    base.IntegrateSteering(Vec3(0, 0, 1), 0.1f);
    EXPECT_EQ(v.limits, 2);
    EXPECT_EQ(v.aligns, 2);

    // The pointer has the type of a base class, and deleting a derived object through it is
    // undefined without a virtual destructor there.
    zmvoTrailVehicle* owned = new RecordingVehicle;
    delete owned; // deletable through the chain's virtual destructor
}
} // namespace
