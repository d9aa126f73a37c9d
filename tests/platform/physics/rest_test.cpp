// Boxes dropped on the ground come to rest at the right height and sleep; a kick or a teleport wakes them.
#include "physics_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace physics_scene;

namespace
{

// Lets boxes fall, stack and overlap, and checks where they end up and whether they sleep. A
// typical test steps its scene until the bodies are idle, disturbs one by a velocity, a move or a
// free, then steps again and compares positions. Being asleep first matters, because only then
// does later movement prove that the disturbance woke the body. Heights follow from the ground's
// top at y = 0 and icons one unit high, so a flat icon's centre rests at 0.5.
constexpr f32 kRestTolerance = 0.02f; // units: a fifth of a pixel on screen

// A lone icon dropped from 10 onto the ground, left to settle and sleep.
struct SettledIcon
{
    // Member initialisers run in declaration order, and each of these uses the ones above it, so
    // the order of the three must stay as it is.
    Scene scene;
    neRigidBody* body = scene.add_box(v3(0.0f, 10.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // A value of 900 means the icon was not seen asleep in time, which is why the tests assert
    // IsIdle before relying on this fixture.
    int steps_to_sleep = step_until_asleep(scene, {body}, 900);
};

TEST(PhysicsRest, DroppedIconSettlesLevelOnTheGroundAndSleeps)
{
    SettledIcon icon;
    EXPECT_LT(icon.steps_to_sleep, 300) << "an icon should fall asleep within a few hundred steps";
    ASSERT_TRUE(icon.body->IsIdle());
    neV3 p = icon.body->GetPos();
    EXPECT_NEAR(p[1], 0.5f, kRestTolerance);
    // It lands where it fell, within a pixel: a flat landing neither tilts it nor sends it skidding.
    EXPECT_NEAR(p[0], 0.0f, 0.1f);
    EXPECT_NEAR(p[2], 0.0f, 0.1f);
    neM3 r = icon.body->GetRotationM3();
    // Row 1 is the local y axis in world coordinates, so this entry is the cosine of the tilt;
    // 0.999 allows about 2.5 degrees.
    EXPECT_NEAR(r[1][1], 1.0f, 1e-3f) << "the icon's up axis stays up";

    // Asleep means it stays put: a hundred more steps do not move it.
    icon.scene.step(100);
    neV3 later = icon.body->GetPos();
    // Exact equality is intended, since a sleeping body is not integrated and so cannot even
    // drift.
    EXPECT_EQ(later[0], p[0]);
    EXPECT_EQ(later[1], p[1]);
    EXPECT_EQ(later[2], p[2]);
    EXPECT_TRUE(icon.body->IsIdle());
}

TEST(PhysicsRest, VelocityGivenToASleepingIconMovesItOnTheNextStep)
{
    SettledIcon icon;
    ASSERT_TRUE(icon.body->IsIdle());
    neV3 before = icon.body->GetPos();
    icon.body->SetVelocity(v3(5.0f, 3.0f, 0.0f));
    // The wake must come from SetVelocity itself, because no step has run yet.
    EXPECT_FALSE(icon.body->IsIdle());
    icon.scene.step();
    neV3 after = icon.body->GetPos();
    // One step of 0.033 s at (5, 3) less one step of gravity on the rise.
    EXPECT_NEAR(after[0] - before[0], 5.0f * kStep, 0.02f);
    // Gravity changes the velocity before the velocity moves the body, so the first step already
    // rises at 3 less one step of gravity.
    EXPECT_NEAR(after[1] - before[1], (3.0f - kGravity * kStep) * kStep, 0.02f);
}

TEST(PhysicsRest, ZeroVelocityStopsATravellingIcon)
{
    Scene scene;
    // The sleeping parameter of 0 keeps the body awake, so that standing still later is the work
    // of the zero velocity and not of sleep.
    neRigidBody* body = scene.add_box(v3(0.0f, 0.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    body->SetVelocity(v3(11.0f, 0.0f, 0.0f));
    scene.step(3);
    // Three steps at 11 cover about 1.09 units without friction, so passing 0.5 shows it was
    // really travelling before the stop.
    ASSERT_GT(body->GetPos()[0], 0.5f);
    body->SetVelocity(v3(0.0f, 0.0f, 0.0f));
    neV3 stopped = body->GetPos();
    scene.step(5);
    EXPECT_NEAR(body->GetPos()[0], stopped[0], 0.01f);
    EXPECT_LT(std::fabs(body->GetVelocity()[0]), 0.1f);
}

TEST(PhysicsRest, PositionSetOnARestingIconTeleportsItKeepingItsTurnAndItFallsAgain)
{
    SettledIcon icon;
    ASSERT_TRUE(icon.body->IsIdle());
    neM3 turn = icon.body->GetRotationM3();
    icon.body->SetPos(v3(10.0f, 4.0f, -6.0f));
    neV3 there = icon.body->GetPos();
    EXPECT_EQ(there[0], 10.0f);
    EXPECT_EQ(there[1], 4.0f);
    EXPECT_EQ(there[2], -6.0f);
    neM3 kept = icon.body->GetRotationM3();
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ(kept[i][j], turn[i][j]);
        }
    }
    icon.scene.step();
    neV3 fallen = icon.body->GetPos();
    // From rest, one step adds g * dt of speed and moves the body by g * dt * dt. Speed derived
    // from the jump itself would miss this by far more than the tolerance.
    EXPECT_NEAR(fallen[1], 4.0f - kGravity * kStep * kStep, 1e-4f) << "no sweep from the old place, just a fall";
    EXPECT_NEAR(fallen[0], 10.0f, 1e-4f);
    step_until_asleep(icon.scene, {icon.body}, 900);
    EXPECT_NEAR(icon.body->GetPos()[1], 0.5f, kRestTolerance);
}

TEST(PhysicsRest, AnIconRestingOnAMovedIconDoesNotHangInTheAir)
{
    Scene scene;
    neRigidBody* lower = scene.add_box(v3(0.0f, 0.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    neRigidBody* upper = scene.add_box(v3(0.0f, 1.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    step_until_asleep(scene, {lower, upper}, 900);
    ASSERT_TRUE(upper->IsIdle());
    ASSERT_NEAR(upper->GetPos()[1], 1.5f, kRestTolerance);
    // Nothing touches the upper icon directly, so moving its support has to wake it; otherwise it
    // would sleep on at 1.5.
    lower->SetPos(v3(20.0f, 0.5f, 0.0f));
    scene.step(60);
    EXPECT_NEAR(upper->GetPos()[1], 0.5f, kRestTolerance);
}

TEST(PhysicsRest, AnIconRestingOnAFreedBodyFalls)
{
    Scene scene;
    neAnimatedBody* block = scene.add_fixed_box(v3(0.0f, 1.0f, 0.0f), v3(4.0f, 2.0f, 4.0f));
    neRigidBody* lower = scene.add_box(v3(10.0f, 0.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    neRigidBody* upper = scene.add_box(v3(10.0f, 1.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    neRigidBody* icon = scene.add_box(v3(0.0f, 2.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // All three must sleep before the frees, so that the falls below show that freeing a support
    // wakes what rested on it.
    step_until_asleep(scene, {icon, lower, upper}, 900);
    ASSERT_TRUE(icon->IsIdle());
    // The block's top is at 2, and half the icon's height puts its centre at 2.5.
    ASSERT_NEAR(icon->GetPos()[1], 2.5f, kRestTolerance);
    // One support of each kind is freed, because fixed and movable bodies go through different
    // calls.
    scene.simulator()->FreeAnimatedBody(block);
    scene.simulator()->FreeRigidBody(lower);
    scene.step(60);
    EXPECT_NEAR(icon->GetPos()[1], 0.5f, kRestTolerance);
    EXPECT_NEAR(upper->GetPos()[1], 0.5f, kRestTolerance);
}

TEST(PhysicsRest, SleepingParameterDecidesWhetherAnIconSleeps)
{
    struct Case
    {
        f32 parameter;
        bool sleeps;
    };
    for (Case c : {Case{0.5f, true}, Case{2.0f, true}, Case{0.0f, false}, Case{-1.0f, false}})
    {
        Scene scene;
        neRigidBody* body = scene.add_box(v3(0.0f, 3.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, c.parameter);
        // For parameters of 0 and below this runs all 600 steps, giving the body ample time to
        // sleep by mistake; it must still settle at the right height.
        step_until_asleep(scene, {body}, 600);
        EXPECT_EQ(body->IsIdle() != 0, c.sleeps) << "sleeping parameter " << c.parameter;
        EXPECT_NEAR(body->GetPos()[1], 0.5f, kRestTolerance) << "sleeping parameter " << c.parameter;
    }
    // A larger parameter lets a body sleep sooner.
    Scene eager, patient;
    neRigidBody* quick = eager.add_box(v3(0.0f, 3.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 3.0f);
    neRigidBody* slow = patient.add_box(v3(0.0f, 3.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.2f);
    // Each body has its own scene, so each count depends on one body alone. A body that stays
    // awake counts as 900.
    EXPECT_LT(step_until_asleep(eager, {quick}, 900), step_until_asleep(patient, {slow}, 900));
}

TEST(PhysicsRest, OverlappingNeighboursPartGentlyAndRestSideBySide)
{
    // Two wide titles made overlapping by a unit, dropped together as the desktop drops them.
    Scene scene;
    // The left title spans x from -9.5 to 0.5 and the right one from -0.5 to 9.5, which makes the
    // overlap of one unit.
    neRigidBody* left = scene.add_box(v3(-4.5f, 10.0f, 0.0f), v3(10.0f, 1.0f, 1.5f));
    neRigidBody* right = scene.add_box(v3(4.5f, 10.0f, 0.0f), v3(10.0f, 1.0f, 1.5f));
    f32 fastest_sideways = 0.0f;
    // The loop is written out here because the sideways speed has to be sampled after every step,
    // which step_until_asleep does not offer.
    for (int i = 0; i < 900 && !(left->IsIdle() && right->IsIdle()); ++i)
    {
        scene.step();
        fastest_sideways = std::max(fastest_sideways, std::fabs(left->GetVelocity()[0]));
        fastest_sideways = std::max(fastest_sideways, std::fabs(right->GetVelocity()[0]));
    }
    ASSERT_TRUE(left->IsIdle() && right->IsIdle());
    const f32 gap = right->GetPos()[0] - left->GetPos()[0];
    // Two titles 10 wide just touch when their centres are 10 apart; 0.1 of remaining overlap is
    // accepted.
    EXPECT_GT(gap, 10.0f - 0.1f) << "still overlapping";
    EXPECT_LT(gap, 12.0f) << "pushed apart too far";
    EXPECT_LT(fastest_sideways, 3.0f) << "they jumped apart";
    EXPECT_NEAR(left->GetPos()[1], 0.5f, kRestTolerance);
    EXPECT_NEAR(right->GetPos()[1], 0.5f, kRestTolerance);
}

TEST(PhysicsRest, PileOfFiftyBoxesComesToRestOnTheGround)
{
    Scene scene;
    std::vector<neRigidBody*> boxes;
    // Five columns of ten boxes, each box a little off the one below and turned a little, dropped together.
    for (int i = 0; i < 50; ++i)
    {
        // Bodies fill one level of five before starting the next: i = 27 gives column 2 and level
        // 5, so x is near 0 and y is 7.
        const int column = i % 5;
        const int level = i / 5;
        const f32 x = (column - 2) * 6.0f + 0.4f * std::sin(1.7f * i);
        const f32 z = 0.4f * std::cos(2.3f * i);
        // Levels are 1.2 apart for boxes 1 high, which leaves gaps of 0.2, so no box starts inside
        // the one below.
        neRigidBody* box = scene.add_box(v3(x, 1.0f + 1.2f * level, z), v3(kIconSize, 1.0f, kIconSize));
        neM3 turn;
        const f32 a = 0.3f * std::sin(0.9f * i);
        // Each row holds where a local axis ends up in world coordinates. Together they turn the
        // box about y by at most 0.3 radians, which leaves its height unchanged.
        turn[0].Set(std::cos(a), 0.0f, -std::sin(a));
        turn[1].Set(0.0f, 1.0f, 0.0f);
        turn[2].Set(std::sin(a), 0.0f, std::cos(a));
        box->SetRotation(turn);
        boxes.push_back(box);
    }
    const int steps = step_until_asleep(scene, boxes, 3000);
    EXPECT_LT(steps, 3000) << "the pile never came to rest";
    for (neRigidBody* box : boxes)
    {
        neV3 p = box->GetPos();
        neV3 v = box->GetVelocity();
        // Half the shortest side is 0.5, so this lower bound holds however a box has come to lie.
        EXPECT_GE(p[1], 0.5f - kRestTolerance) << "a box sank into the ground";
        // The limit is 13, just above the highest starting centre of 11.8.
        EXPECT_LT(p[1], 1.0f + 1.2f * 10) << "a box was thrown upwards";
        EXPECT_LT(std::fabs(p[0]), 45.0f) << "a box was thrown off the pile";
        EXPECT_LT(std::fabs(p[2]), 35.0f) << "a box was thrown off the pile";
        EXPECT_LT(v.Length(), 0.5f);
    }
}

} // namespace
