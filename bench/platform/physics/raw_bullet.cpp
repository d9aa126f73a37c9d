// The icon scene on Bullet alone: the same shapes, masses, materials, solver and sleeping thresholds as the kit's.
#include "raw_bullet.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

namespace raw_bullet
{

// Member order matters: dynamics takes the addresses of the four members above it, so they must be
// built first and destroyed last. The bodies come after the shapes they point to and are destroyed
// before them.
struct Scene::World
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape ground_shape{btVector3(1, 1, 1)};
    // Bullet takes half extents, so a box is 3.2 x 1 x 3.2.
    btBoxShape box_shape{btVector3(1.6f, 0.5f, 1.6f)};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    std::vector<btVector3> starts;
};

namespace
{
btRigidBody::btRigidBodyConstructionInfo material(float mass, btCollisionShape* shape, const btVector3& inertia)
{
    // With no motion state, a body's place is set directly through setWorldTransform.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = 0.7f;
    info.m_restitution = 0.3f;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.1f;
    return info;
}
} // namespace

Scene::Scene(float ground_width, float ground_depth, int count, float height) : world_(std::make_unique<World>())
{
    World& w = *world_;
    w.dynamics.setGravity(btVector3(0, -9.8f, 0));
    // Bounds are refreshed for active bodies only, which keeps sleeping boxes cheap.
    w.dynamics.setForceUpdateAllAabbs(false);
    w.dynamics.getSolverInfo().m_numIterations = 10;
    w.dynamics.getSolverInfo().m_splitImpulse = 1;
    w.ground_shape = btBoxShape(btVector3(ground_width / 2, 5.0f, ground_depth / 2));
    // Zero mass makes the body static in Bullet.
    w.ground = std::make_unique<btRigidBody>(material(0.0f, &w.ground_shape, btVector3(0, 0, 0)));
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(0, -5.0f, 0));
    w.ground->setWorldTransform(at);
    w.dynamics.addRigidBody(w.ground.get());

    // For 50 boxes: 8 columns, origin -17.5, so box 9 (column 1, row 1) starts at x = z = -12.5.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const float origin = -0.5f * float(columns - 1) * 5.0f;
    const float mass = 0.5f;
    btVector3 inertia;
    w.box_shape.calculateLocalInertia(mass, inertia);
    for (int i = 0; i < count; ++i)
    {
        w.starts.emplace_back(origin + float(i % columns) * 5.0f, height, origin + float(i / columns) * 5.0f);
        auto box = std::make_unique<btRigidBody>(material(mass, &w.box_shape, inertia));
        box->setSleepingThresholds(0.6f * 0.5f, 1.0f * 0.5f);
        at.setOrigin(w.starts.back());
        // Placed before it is added, because adding computes its bounds from this transform.
        box->setWorldTransform(at);
        w.dynamics.addRigidBody(box.get());
        w.boxes.push_back(std::move(box));
    }
}

// The bodies are destroyed before the world, so they must leave it first.
Scene::~Scene()
{
    for (auto& box : world_->boxes)
        world_->dynamics.removeRigidBody(box.get());
    world_->dynamics.removeRigidBody(world_->ground.get());
}

void Scene::step()
{
    // Zero substeps makes Bullet take one step of exactly 0.033 s instead of splitting it into
    // fixed ones.
    world_->dynamics.stepSimulation(0.033f, 0);
}

void Scene::restart()
{
    btTransform at;
    at.setIdentity();
    for (std::size_t i = 0; i < world_->boxes.size(); ++i)
    {
        btRigidBody& box = *world_->boxes[i];
        at.setOrigin(world_->starts[i]);
        box.setWorldTransform(at);
        box.setInterpolationWorldTransform(at);
        box.setLinearVelocity(btVector3(0, 0, 0));
        box.setAngularVelocity(btVector3(0, 0, 0));
        box.forceActivationState(ACTIVE_TAG);
        box.setDeactivationTime(0);
        // Tells the broadphase about the jump; otherwise it would hold the bounds from the landing
        // place.
        world_->dynamics.updateSingleAabb(&box);
    }
}

int Scene::sleeping() const
{
    return int(std::count_if(world_->boxes.begin(), world_->boxes.end(),
                             [](const std::unique_ptr<btRigidBody>& b) { return !b->isActive(); }));
}

} // namespace raw_bullet
