// Box sizes are full extents; flat and zero-width boxes collide; inertia of a solid box; size hints limit nothing.
#include "physics_scene.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace physics_scene;

namespace
{

// Drops, kicks and reads back boxes to pin down how their sizes are understood. The simulated
// tests build a Scene, whose ground has its top at y = 0, and compare resting positions with
// heights worked out from full extents. The others call the kit directly to check stored sizes,
// the inertia formula, creation hints and the allocator.
TEST(PhysicsGeometry, BoxSizeIsTheFullExtent)
{
    struct Case
    {
        neV3 size;
        f32 rest_height; // half the height, above the ground's top
    };
    for (Case c :
         {Case{v3(3.2f, 1.0f, 3.2f), 0.5f}, Case{v3(2.0f, 4.0f, 2.0f), 2.0f}, Case{v3(6.0f, 0.4f, 1.0f), 0.2f}})
    {
        Scene scene;
        // Reading the size as half extents would fail here: the box of height 1 must rest with its
        // centre at 0.5, within 0.02, and the box of height 4 at 2.0.
        neRigidBody* body = scene.add_box(v3(0.0f, 6.0f, 0.0f), c.size);
        step_until_asleep(scene, {body}, 900);
        EXPECT_NEAR(body->GetPos()[1], c.rest_height, 0.02f) << "height " << c.size[1];
    }
}

TEST(PhysicsGeometry, FixedBodiesNeverMove)
{
    Scene scene;
    neAnimatedBody* wall = scene.add_fixed_box(v3(0.0f, 5.0f, 0.0f), v3(2.0f, 2.0f, 2.0f));
    neRigidBody* box = scene.add_box(v3(0.0f, 10.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    box->SetVelocity(v3(0.0f, -20.0f, 0.0f));
    scene.step(100);
    neV3 p = wall->GetPos();
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 5.0f);
    EXPECT_EQ(p[2], 0.0f);
    // The block's centre is at 5 and its half height is 1, so its top is at 6; half the box's
    // height on top of that gives 6.5.
    EXPECT_NEAR(box->GetPos()[1], 6.5f, 0.05f) << "the box lands on the fixed block";
    neV3 ground = scene.ground()->GetPos();
    EXPECT_EQ(ground[1], -5.0f);
}

TEST(PhysicsGeometry, ZeroThicknessFixedBoxesStopBoxes)
{
    // A flat floor floating at y = 20 and an upright wall of zero thickness at x = 10.
    Scene scene;
    scene.add_fixed_box(v3(0.0f, 20.0f, 0.0f), v3(20.0f, 0.0f, 20.0f));
    neRigidBody* dropped = scene.add_box(v3(0.0f, 25.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // The wall spans z from 20 to 40 while the floor spans z from -10 to 10, so the two boxes
    // never meet each other's obstacle.
    scene.add_fixed_box(v3(10.0f, 5.0f, 30.0f), v3(0.0f, 10.0f, 20.0f));
    neRigidBody* kicked = scene.add_box(v3(0.0f, 0.5f, 30.0f), v3(kIconSize, 1.0f, kIconSize));
    kicked->SetVelocity(v3(11.0f, 0.0f, 0.0f));
    // The furthest x over the whole run is kept because a box that crossed the wall and came back
    // would pass a check of its final position alone.
    f32 furthest = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        scene.step();
        furthest = std::max(furthest, kicked->GetPos()[0]);
    }
    // The extra 0.05 is needed: the box must rest at 20.55 within 0.03, so one resting exactly on
    // the plane, at 20.5, would fail.
    EXPECT_NEAR(dropped->GetPos()[1], 20.0f + 0.05f + 0.5f, 0.03f) << "rests on the flat floor";
    // A discrete step may carry the box one step's travel into the wall before the contact pushes it back.
    EXPECT_LT(furthest, 10.0f - 1.6f + 11.0f * kStep) << "went through the flat wall";
    EXPECT_GT(furthest, 10.0f - 1.6f - 0.5f) << "did not reach the flat wall";
    EXPECT_LT(kicked->GetPos()[0], 10.0f - 1.6f + 0.01f) << "ends on the near side of the wall";
}

TEST(PhysicsGeometry, ZeroWidthBoxIsAcceptedAndRests)
{
    Scene scene;
    neV3 size = v3(0.0f, 1.0f, 2.0f); // a title whose text measured empty
    // Each moment of inertia uses the other two sizes, so with only the width at zero all three
    // stay positive: the sums of squares are 5, 4 and 1.
    neRigidBody* title = scene.add_box(v3(0.0f, 10.0f, 0.0f), size);
    step_until_asleep(scene, {title}, 900);
    neV3 p = title->GetPos();
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    EXPECT_GT(p[1], 0.0f);
    EXPECT_LT(p[1], 1.0f);
}

TEST(PhysicsGeometry, SizeReadsBackAsSetAndNegativesCountAsZero)
{
    Scene scene;
    neRigidBody* body = scene.simulator()->CreateRigidBody();
    neGeometry* geometry = body->AddGeometry();
    neV3 size;
    ASSERT_TRUE(geometry->GetBoxSize(size));
    EXPECT_EQ(size[0], 1.0f) << "a new geometry is a unit box";
    // Only the negative component is clamped; the valid sizes on either side of it must be stored
    // as given.
    geometry->SetBoxSize(v3(3.0f, -2.0f, 0.5f));
    ASSERT_TRUE(geometry->GetBoxSize(size));
    EXPECT_EQ(size[0], 3.0f);
    EXPECT_EQ(size[1], 0.0f);
    EXPECT_EQ(size[2], 0.5f);
}

TEST(PhysicsGeometry, BoxInertiaTensorIsThatOfASolidBox)
{
    neM3 t = neBoxInertiaTensor(v3(3.2f, 1.0f, 2.0f), 0.5f);
    // Each diagonal entry sums the squares of the two sizes across its axis. Here x gives 0.5 * 5
    // / 12, about 0.208, and y gives 0.5 * 14.24 / 12, about 0.593.
    EXPECT_FLOAT_EQ(t[0][0], 0.5f * (1.0f + 4.0f) / 12.0f);
    EXPECT_FLOAT_EQ(t[1][1], 0.5f * (3.2f * 3.2f + 4.0f) / 12.0f);
    EXPECT_FLOAT_EQ(t[2][2], 0.5f * (3.2f * 3.2f + 1.0f) / 12.0f);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (i != j)
            {
                EXPECT_EQ(t[i][j], 0.0f);
            }
        }
    }
}

TEST(PhysicsGeometry, ZeroSizeHintsLimitNothing)
{
    neSimulatorSizeInfo sizes;
    sizes.rigidBodiesCount = 0;
    sizes.animatedBodiesCount = 0;
    sizes.overlappedPairsCount = 0;
    sizes.geometriesCount = 0;
    neAllocatorDefault allocator;
    neV3 gravity = v3(0.0f, -kGravity, 0.0f);
    neSimulator* sim = neSimulator::CreateSimulator(sizes, &allocator, &gravity);
    ASSERT_NE(sim, nullptr);
    std::vector<neRigidBody*> bodies;
    for (int i = 0; i < 20; ++i)
    {
        neRigidBody* body = sim->CreateRigidBody();
        ASSERT_NE(body, nullptr);
        body->AddGeometry()->SetBoxSize(1.0f, 1.0f, 1.0f);
        body->UpdateBoundingInfo();
        // Unit boxes placed 2 apart leave gaps of 1, and there is no ground, so one step of
        // gravity must take each body below y = 0.
        body->SetPos(v3(i * 2.0f, 0.0f, 0.0f));
        bodies.push_back(body);
    }
    sim->Advance(0.033f, 1);
    for (neRigidBody* body : bodies)
    {
        EXPECT_LT(body->GetPos()[1], 0.0f) << "every body is simulated";
    }
    neSimulator::DestroySimulator(sim);
}

TEST(PhysicsGeometry, DefaultAllocatorHonoursAlignment)
{
    neAllocatorDefault allocator;
    for (s32 alignment : {0, 1, 16, 64, 100})
    {
        neByte* p = allocator.Alloc(40, alignment);
        ASSERT_NE(p, nullptr);
        // Alignments 0, 1 and 100 only have to yield usable memory; the address itself is checked
        // for 16 and 64.
        if (alignment == 16 || alignment == 64)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment), 0u);
        }
        allocator.Free(p);
    }
    EXPECT_EQ(allocator.Alloc(-1, 0), nullptr);
}

} // namespace
