// Physics kit scenes: a simulator with a ground whose top face is y = 0, and icon-like boxes made the way the
// desktop makes them.
#pragma once

#include <tokamak.h>

#include <vector>

namespace physics_scene
{

constexpr f32 kStep = 0.033f;
constexpr f32 kGravity = 9.8f;
constexpr f32 kIconSize = 3.2f;
constexpr f32 kMass = 0.5f;

inline neV3 v3(f32 x, f32 y, f32 z)
{
    neV3 v;
    return v.Set(x, y, z);
}

// A simulator under gravity (0, -9.8, 0) with a fixed ground box of width x 10 x depth centred at (0, -5, 0).
class Scene
{
  public:
    explicit Scene(f32 ground_width = 100.0f, f32 ground_depth = 80.0f);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    neSimulator* simulator() const
    {
        return simulator_;
    }
    neAnimatedBody* ground() const
    {
        return ground_;
    }

    // A fixed box of full extents size centred at centre.
    neAnimatedBody* add_fixed_box(const neV3& centre, const neV3& size);
    // A movable box set up as the desktop does: geometry, bounds, box inertia, mass, position, sleeping parameter.
    neRigidBody* add_box(const neV3& centre, const neV3& size, f32 mass = kMass, f32 sleeping = 0.5f);

    void step(int count = 1);

  private:
    neAllocatorDefault allocator_;
    neSimulator* simulator_ = nullptr;
    neAnimatedBody* ground_ = nullptr;
};

// count icon boxes in a square grid over the ground (5 units apart), level, at height 10, created in a fixed order.
// The ground must be at least grid_extent(count) wide and deep.
std::vector<neRigidBody*> drop_icons(Scene& scene, int count, f32 height = 10.0f);
f32 grid_extent(int count);

// Steps until every body sleeps or max_steps have run; returns the steps taken.
int step_until_asleep(Scene& scene, const std::vector<neRigidBody*>& bodies, int max_steps);

} // namespace physics_scene
