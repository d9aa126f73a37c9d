// Physics kit scenes shared by the tests and the benchmarks.
#include "physics_scene.h"

#include <cmath>

namespace physics_scene
{

// Builds a simulator with a fixed ground whose top lies at y = 0, fills it with boxes and advances
// it in equal steps. The scene owns the simulator, and the simulator owns the bodies, so returned
// pointers are valid only until the body is freed or the scene ends. The helpers below lay out
// grids of icons and step until everything sleeps.
Scene::Scene(f32 ground_width, f32 ground_depth)
{
    neSimulatorSizeInfo sizes;
    neV3 gravity = v3(0.0f, -kGravity, 0.0f);
    simulator_ = neSimulator::CreateSimulator(sizes, &allocator_, &gravity);
    ground_ = add_fixed_box(v3(0.0f, -5.0f, 0.0f), v3(ground_width, 10.0f, ground_depth));
}

// Members are destroyed after this body has run, so allocator_ is still there while the simulator
// and any bodies left in it go.
Scene::~Scene()
{
    neSimulator::DestroySimulator(simulator_);
}

neAnimatedBody* Scene::add_fixed_box(const neV3& centre, const neV3& size)
{
    neAnimatedBody* body = simulator_->CreateAnimatedBody();
    body->AddGeometry()->SetBoxSize(size);
    body->UpdateBoundingInfo();
    body->SetPos(centre);
    return body;
}

neRigidBody* Scene::add_box(const neV3& centre, const neV3& size, f32 mass, f32 sleeping)
{
    neRigidBody* body = simulator_->CreateRigidBody();
    body->AddGeometry()->SetBoxSize(size[0], size[1], size[2]);
    body->UpdateBoundingInfo();
    // The inertia is worked out from the same full extents and mass as the body's shape and
    // SetMass; changing one alone would make it turn unlike a solid box.
    body->SetInertiaTensor(neBoxInertiaTensor(size, mass));
    body->SetMass(mass);
    body->SetPos(centre);
    body->SetSleepingParameter(sleeping);
    return body;
}

void Scene::step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        simulator_->Advance(kStep, 1);
    }
}

namespace
{
constexpr f32 kGridSpacing = 5.0f;

int grid_columns(int count)
{
    // Rounding up gives the smallest square that holds the count: 30 icons need 6 columns.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
}
} // namespace

f32 grid_extent(int count)
{
    return grid_columns(count) * kGridSpacing + 10.0f;
}

std::vector<neRigidBody*> drop_icons(Scene& scene, int count, f32 height)
{
    const int columns = grid_columns(count);
    // This centres the full square on the origin: 6 columns run from -12.5 to 12.5. A last row
    // that is partly filled is not centred.
    const f32 origin = -0.5f * (columns - 1) * kGridSpacing;
    std::vector<neRigidBody*> bodies;
    for (int i = 0; i < count; ++i)
    {
        const f32 x = origin + (i % columns) * kGridSpacing;
        const f32 z = origin + (i / columns) * kGridSpacing;
        bodies.push_back(scene.add_box(v3(x, height, z), v3(kIconSize, 1.0f, kIconSize)));
    }
    return bodies;
}

// Idleness is checked before each step, so bodies already asleep, or an empty list, give 0. A
// result of max_steps means they were not seen asleep in time.
int step_until_asleep(Scene& scene, const std::vector<neRigidBody*>& bodies, int max_steps)
{
    for (int steps = 0; steps < max_steps; ++steps)
    {
        bool all_asleep = true;
        for (neRigidBody* body : bodies)
        {
            all_asleep = all_asleep && body->IsIdle();
        }
        if (all_asleep)
        {
            return steps;
        }
        scene.step();
    }
    return max_steps;
}

} // namespace physics_scene
