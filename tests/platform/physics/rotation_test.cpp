// The orientation reads back as the body's local x, y and z axes in world coordinates, as Bullet simulates it.
#include "physics_scene.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace physics_scene;

namespace
{

constexpr f32 kQuarter = 1.57079633f;

neM3 rotation_about(const neV3& axis_in, f32 angle)
{
    neV3 a = axis_in;
    a.Normalize();
    const f32 c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    neM3 m;
    // Columns: the images of the local x, y and z axes (right-handed rotation).
    m[0].Set(t * a[0] * a[0] + c, t * a[0] * a[1] + s * a[2], t * a[0] * a[2] - s * a[1]);
    m[1].Set(t * a[0] * a[1] - s * a[2], t * a[1] * a[1] + c, t * a[1] * a[2] + s * a[0]);
    m[2].Set(t * a[0] * a[2] + s * a[1], t * a[1] * a[2] - s * a[0], t * a[2] * a[2] + c);
    return m;
}

void expect_near(const neV3& got, const neV3& want, f32 tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
    }
}

TEST(PhysicsRotation, QuarterTurnReportsTheTurnedAxes)
{
    struct Case
    {
        neV3 axis;
        neV3 x, y, z; // where the local axes end up
    };
    const Case cases[] = {
        {v3(0, 1, 0), v3(0, 0, -1), v3(0, 1, 0), v3(1, 0, 0)},
        {v3(1, 0, 0), v3(1, 0, 0), v3(0, 0, 1), v3(0, -1, 0)},
        {v3(0, 0, 1), v3(0, 1, 0), v3(-1, 0, 0), v3(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        neRigidBody* body = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
        body->SetRotation(rotation_about(c.axis, kQuarter));
        neM3 r = body->GetRotationM3();
        expect_near(r[0], c.x, 1e-5f, "local x");
        expect_near(r[1], c.y, 1e-5f, "local y");
        expect_near(r[2], c.z, 1e-5f, "local z");
        // A step of fall does not turn it.
        scene.step();
        neM3 after = body->GetRotationM3();
        expect_near(after[0], c.x, 1e-4f, "local x after a step");
    }
}

TEST(PhysicsRotation, SpinAboutUpTurnsLocalXTowardsMinusZ)
{
    Scene scene(0.0f, 0.0f);
    neRigidBody* body = scene.add_box(v3(0.0f, 50.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize), kMass, 0.0f);
    // Angular momentum about +y: by the right-hand rule local x turns towards -z, local z towards +x.
    const f32 inertia_y = kMass * (kIconSize * kIconSize * 2.0f) / 12.0f;
    body->SetAngularMomentum(v3(0.0f, inertia_y * 2.0f, 0.0f));
    EXPECT_NEAR(body->GetAngularVelocity()[1], 2.0f, 1e-4f);
    scene.step(5);
    neM3 r = body->GetRotationM3();
    EXPECT_LT(r[0][2], -0.1f);
    EXPECT_GT(r[2][0], 0.1f);
    EXPECT_GT(r[0][0], 0.5f);
    EXPECT_NEAR(r[1][1], 1.0f, 1e-4f);
}

// The orientation Bullet integrates turns by |w| dt about w each step: M'[i] = Rot(w dt) M[i] for each reported
// axis. Read as rows instead of columns, a general orientation would break this at once.
neV3 rotate(const neV3& v, const neV3& w, f32 dt)
{
    const f32 angle = w.Length() * dt;
    if (angle == 0.0f)
    {
        return v;
    }
    neV3 axis = w;
    axis.Normalize();
    return v * std::cos(angle) + axis.Cross(v) * std::sin(angle) + axis * (axis.Dot(v) * (1.0f - std::cos(angle)));
}

TEST(PhysicsRotation, TumblingBodyReportsTheOrientationBulletIntegrates)
{
    Scene scene(0.0f, 0.0f);
    neRigidBody* body = scene.add_box(v3(0.0f, 0.0f, 0.0f), v3(4.0f, 1.0f, 2.0f), kMass, 0.0f);
    body->SetRotation(rotation_about(v3(1.0f, 2.0f, 3.0f), 0.7f));
    body->SetAngularMomentum(v3(0.6f, -0.4f, 0.8f));
    neM3 before = body->GetRotationM3();
    for (int step = 0; step < 60; ++step)
    {
        scene.step();
        neM3 r = body->GetRotationM3();
        neV3 w = body->GetAngularVelocity();
        ASSERT_GT(w.Length(), 0.5f);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NEAR(r[i].Length(), 1.0f, 1e-4f);
            ASSERT_NEAR(r[i].Dot(r[(i + 1) % 3]), 0.0f, 1e-4f);
            neV3 expected = rotate(before[i], w, kStep);
            for (int j = 0; j < 3; ++j)
            {
                ASSERT_NEAR(r[i][j], expected[j], 2e-3f) << "step " << step << " axis " << i;
            }
        }
        ASSERT_NEAR(r[0].Cross(r[1]).Dot(r[2]), 1.0f, 1e-4f) << "right-handed";
        before = r;
    }
}

TEST(PhysicsRotation, TurnedRodRestsOnThePedestalsItsTurnPutsUnderIt)
{
    // Two pedestals on the diagonal (1, 0, -1): a rod along local x turned +45 degrees about y lies along that
    // diagonal and rests on both; turned the other way it lies across the gap between them and reaches the ground.
    struct Case
    {
        f32 angle;
        f32 rest_height;
    };
    for (Case c : {Case{0.785398f, 2.5f}, Case{-0.785398f, 0.5f}})
    {
        Scene scene;
        scene.add_fixed_box(v3(3.5f, 1.0f, -3.5f), v3(1.0f, 2.0f, 1.0f));
        scene.add_fixed_box(v3(-3.5f, 1.0f, 3.5f), v3(1.0f, 2.0f, 1.0f));
        neRigidBody* rod = scene.add_box(v3(0.0f, 3.0f, 0.0f), v3(12.0f, 1.0f, 1.0f));
        rod->SetRotation(rotation_about(v3(0.0f, 1.0f, 0.0f), c.angle));
        step_until_asleep(scene, {rod}, 900);
        EXPECT_NEAR(rod->GetPos()[1], c.rest_height, 0.05f) << "angle " << c.angle;
    }
}

TEST(PhysicsRotation, ImproperOrientationsAreMadeProperOrRefused)
{
    Scene scene;
    neRigidBody* body = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    neM3 scaled = rotation_about(v3(0, 1, 0), kQuarter);
    scaled[0] *= 3.0f;
    scaled[1] *= 0.5f;
    body->SetRotation(scaled);
    neM3 r = body->GetRotationM3();
    expect_near(r[0], v3(0, 0, -1), 1e-5f, "normalised x");
    neM3 zero;
    zero.SetZero();
    body->SetRotation(zero);
    neM3 kept = body->GetRotationM3();
    expect_near(kept[0], v3(0, 0, -1), 1e-5f, "kept after a zero matrix");
}

} // namespace
