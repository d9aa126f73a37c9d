// Bodies fall under gravity 9.8 in fixed steps of the time given, and a body that went over the edge falls on.
#include "physics_scene.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace physics_scene;

namespace
{

// Height lost after k steps of dt from rest, with velocity updated before position in each step.
double drop_after(int k, double dt)
{
    return kGravity * dt * dt * k * (k + 1) / 2.0;
}

TEST(PhysicsFall, EachAdvanceIsExactlyOneStepOfTheTimeGiven)
{
    Scene scene;
    neRigidBody* body = scene.add_box(v3(200.0f, 0.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    for (int k = 1; k <= 30; ++k)
    {
        scene.simulator()->Advance(0.033f, 1);
        ASSERT_NEAR(body->GetPos()[1], -drop_after(k, 0.033), 1e-3) << "after step " << k;
        ASSERT_NEAR(body->GetVelocity()[1], -kGravity * 0.033 * k, 1e-3) << "after step " << k;
    }
}

TEST(PhysicsFall, AdvanceInTwoStepsEqualsTwoSingleSteps)
{
    Scene once, twice;
    neRigidBody* a = once.add_box(v3(200.0f, 0.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    neRigidBody* b = twice.add_box(v3(200.0f, 0.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    for (int i = 0; i < 10; ++i)
    {
        once.simulator()->Advance(0.066f, 2);
        twice.simulator()->Advance(0.033f, 1);
        twice.simulator()->Advance(0.033f, 1);
    }
    EXPECT_NEAR(a->GetPos()[1], b->GetPos()[1], 1e-4f);
    EXPECT_NEAR(a->GetPos()[1], -drop_after(20, 0.033), 1e-3);
}

TEST(PhysicsFall, NonsenseStepsDoNothing)
{
    Scene scene;
    neRigidBody* body = scene.add_box(v3(200.0f, 0.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    scene.simulator()->Advance(0.0f, 1);
    scene.simulator()->Advance(-0.033f, 1);
    scene.simulator()->Advance(0.033f, 0);
    scene.simulator()->Advance(NAN, 1);
    EXPECT_EQ(body->GetPos()[1], 0.0f);
}

// First step after which the body's centre is below -200, starting at rest at height h.
int predicted_step_below_minus_200(double h)
{
    int k = 0;
    while (h - drop_after(k, kStep) >= -200.0)
    {
        ++k;
    }
    return k;
}

TEST(PhysicsFall, IconPushedPastTheEdgePassesMinus200WhenFreeFallSaysSo)
{
    Scene scene; // ground 100 x 80: its right edge is x = 50
    neRigidBody* icon = scene.add_box(v3(45.0f, 10.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    step_until_asleep(scene, {icon}, 900);
    ASSERT_NEAR(icon->GetPos()[1], 0.5f, 0.02f);

    // Put clear of the edge and pushed outwards: nothing is under it any more.
    icon->SetPos(v3(52.0f, 0.5f, 0.0f));
    icon->SetVelocity(v3(5.0f, 0.0f, 0.0f));
    const int expected = predicted_step_below_minus_200(0.5);
    EXPECT_EQ(expected, 194);
    int steps = 0;
    while (icon->GetPos()[1] >= -200.0f && steps < 1000)
    {
        scene.step();
        ++steps;
    }
    EXPECT_EQ(steps, expected);
    EXPECT_NEAR(icon->GetPos()[0], 52.0f + 5.0f * kStep * steps, 0.01f) << "the sideways speed is kept";
}

TEST(PhysicsFall, IconSlidOverTheEdgeFallsOffTheWorld)
{
    Scene scene;
    neRigidBody* icon = scene.add_box(v3(44.0f, 0.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    icon->SetVelocity(v3(11.0f, 0.0f, 0.0f)); // the kick a character gives
    int steps = 0;
    while (icon->GetPos()[1] >= -200.0f && steps < 1000)
    {
        scene.step();
        ++steps;
    }
    EXPECT_LT(steps, 300);
    EXPECT_GT(icon->GetPos()[0], 50.0f);
}

TEST(PhysicsFall, IconThatFellForLongComesBackAndFallsNormally)
{
    Scene scene;
    neRigidBody* icon = scene.add_box(v3(60.0f, 0.5f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // About ten minutes of frames at one step each: far below everything.
    scene.step(18000);
    EXPECT_LT(icon->GetPos()[1], -10000.0f);
    const neV3 parked = icon->GetPos();
    scene.step(10);
    EXPECT_EQ(icon->GetPos()[1], parked[1]) << "a body that far below is put to rest";

    // The put-back: stop it, then place it 4 above its place on the desktop.
    icon->SetVelocity(v3(0.0f, 0.0f, 0.0f));
    icon->SetPos(v3(10.0f, 4.0f, 5.0f));
    for (int k = 1; k <= 5; ++k)
    {
        scene.step();
        ASSERT_NEAR(icon->GetPos()[1], 4.0 - drop_after(k, kStep), 1e-3) << "after step " << k;
    }
    step_until_asleep(scene, {icon}, 900);
    EXPECT_NEAR(icon->GetPos()[1], 0.5f, 0.02f);
    EXPECT_NEAR(icon->GetPos()[0], 10.0f, 0.1f);
    EXPECT_NEAR(icon->GetPos()[2], 5.0f, 0.1f);
}

} // namespace
