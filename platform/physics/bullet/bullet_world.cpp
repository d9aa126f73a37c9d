// The physics backend over Bullet: a discrete dynamics world of box-shaped rigid bodies stepped at a fixed rate.
#include "physics/backend.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#ifdef BT_USE_DOUBLE_PRECISION
#error "the physics layer is built for Bullet's single-precision library; mixing the two corrupts memory"
#endif

namespace platform::physics::backend
{
namespace
{

// Tuning of ours for icon-sized boxes at 0.1 unit per pixel: a little slide, a little bounce, settled in about a
// second. Bullet multiplies the two bodies' values per contact (0.49 friction, 0.09 restitution). Restitution stays
// low: the solver takes a box's four landing corners one after the other, and with a livelier bounce (0.4 per body)
// a box dropped flat comes back up tilted and skids half a unit sideways before it settles.
constexpr float kFriction = 0.7f;
constexpr float kRestitution = 0.3f;
constexpr float kLinearDamping = 0.0f;
constexpr float kAngularDamping = 0.1f;

// Bullet shrinks a box's margin with its smallest half extent; a flat box with no margin makes the contact routines
// unreliable, so every half extent is at least half a pixel.
constexpr float kMinHalfExtent = 0.05f;

// Bodies that fell this far are out of every view and nothing stops them; they are put to rest for good so that
// their numbers stay small and they cost nothing. set_position revives them.
constexpr float kParkingDepth = -10000.0f;

btVector3 to_bt(Vec3 v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 from_bt(const btVector3& v)
{
    return Vec3{v.x(), v.y(), v.z()};
}

} // namespace

// Members in construction order; the world goes first on destruction, then the solver, broadphase, dispatcher and
// configuration it uses.
struct World
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    // No world bounds: fallen bodies keep falling far below the ground, which a fixed-bounds sweep would not allow.
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    // Dynamic bodies in the world, for the parking sweep after each step.
    std::vector<btRigidBody*> dynamic_bodies;
};

struct Body
{
    World* world = nullptr;
    BodyKind kind = BodyKind::Dynamic;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btBoxShape>> children; // the boxes of a compound shape; empty for a single box
    std::unique_ptr<btRigidBody> rigid;
    bool in_world = false;
    bool never_sleeps = false;
};

namespace
{

void remove_from_world(Body* body)
{
    if (!body->in_world)
    {
        return;
    }
    body->world->dynamics.removeRigidBody(body->rigid.get());
    if (body->kind == BodyKind::Dynamic)
    {
        auto& list = body->world->dynamic_bodies;
        list.erase(std::remove(list.begin(), list.end(), body->rigid.get()), list.end());
    }
    body->in_world = false;
}

void add_to_world(Body* body)
{
    // The filter group is picked from the body's state here: dynamic bodies are inserted dynamic, so they collide
    // with the fixed ones.
    body->world->dynamics.addRigidBody(body->rigid.get());
    if (body->kind == BodyKind::Dynamic)
    {
        body->world->dynamic_bodies.push_back(body->rigid.get());
    }
    body->in_world = true;
}

// Neither setWorldTransform nor setLinearVelocity wakes a Bullet body, and activate() does not revive one that was
// parked, so activation is forced; a body that never sleeps keeps that state.
void wake(Body* body)
{
    if (body->kind != BodyKind::Dynamic)
    {
        return;
    }
    body->rigid->forceActivationState(body->never_sleeps ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body->rigid->setDeactivationTime(0.0f);
}

// Wakes the bodies that touch this one, so that nothing resting on a body hangs in the air once it is moved away.
void wake_touching(Body* body)
{
    if (!body->in_world)
    {
        return;
    }
    btCollisionDispatcher& dispatcher = body->world->dispatcher;
    const btCollisionObject* self = body->rigid.get();
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0)
        {
            continue;
        }
        const btCollisionObject* other = nullptr;
        if (manifold->getBody0() == self)
        {
            other = manifold->getBody1();
        }
        else if (manifold->getBody1() == self)
        {
            other = manifold->getBody0();
        }
        if (other != nullptr && !other->isStaticOrKinematicObject())
        {
            const_cast<btCollisionObject*>(other)->activate(true);
        }
    }
}

void moved(Body* body)
{
    body->rigid->setInterpolationWorldTransform(body->rigid->getWorldTransform());
    if (body->in_world)
    {
        body->world->dynamics.updateSingleAabb(body->rigid.get());
    }
}

std::unique_ptr<btBoxShape> make_box(Vec3 full_extents)
{
    btVector3 half(std::max(full_extents.x * 0.5f, kMinHalfExtent), std::max(full_extents.y * 0.5f, kMinHalfExtent),
                   std::max(full_extents.z * 0.5f, kMinHalfExtent));
    return std::make_unique<btBoxShape>(half);
}

} // namespace

World* create_world(Vec3 gravity)
{
    auto* world = new World;
    world->dynamics.setGravity(to_bt(gravity));
    // Only active bodies get their bounds recomputed each step; every teleport updates the moved body's own.
    world->dynamics.setForceUpdateAllAabbs(false);
    btContactSolverInfo& info = world->dynamics.getSolverInfo();
    info.m_numIterations = 10;
    // Bodies created overlapping (an icon and its title) are pushed apart without gaining speed.
    info.m_splitImpulse = 1;
    return world;
}

void destroy_world(World* world)
{
    delete world;
}

void set_gravity(World* world, Vec3 gravity)
{
    world->dynamics.setGravity(to_bt(gravity));
    for (btRigidBody* rigid : world->dynamic_bodies)
    {
        rigid->setGravity(to_bt(gravity));
        rigid->activate(true);
    }
}

Vec3 gravity(const World* world)
{
    return from_bt(world->dynamics.getGravity());
}

void step(World* world, float dt)
{
    // maxSubSteps 0: one internal step of exactly dt, no fixed 1/60 s sub-stepping and no interpolation.
    world->dynamics.stepSimulation(dt, 0);
    for (btRigidBody* rigid : world->dynamic_bodies)
    {
        if (rigid->isActive() && rigid->getWorldTransform().getOrigin().y() < kParkingDepth)
        {
            rigid->forceActivationState(DISABLE_SIMULATION);
        }
    }
}

Body* create_body(World* world, BodyKind kind)
{
    auto body = std::make_unique<Body>();
    body->world = world;
    body->kind = kind;
    body->shape = make_box(Vec3{1.0f, 1.0f, 1.0f});
    const float mass = kind == BodyKind::Dynamic ? 1.0f : 0.0f;
    const btVector3 inertia = kind == BodyKind::Dynamic ? btVector3(1.0f, 1.0f, 1.0f) : btVector3(0.0f, 0.0f, 0.0f);
    // No motion state: positions are read straight from the world transform after each step.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body->shape.get(), inertia);
    info.m_friction = kFriction;
    info.m_restitution = kRestitution;
    info.m_linearDamping = kLinearDamping;
    info.m_angularDamping = kAngularDamping;
    body->rigid = std::make_unique<btRigidBody>(info);
    if (kind == BodyKind::Dynamic)
    {
        set_sleeping_parameter(body.get(), 0.5f);
    }
    return body.release();
}

void destroy_body(Body* body)
{
    remove_from_world(body);
    delete body;
}

void wake_touching_bodies(Body* body)
{
    wake_touching(body);
}

void set_boxes(Body* body, const Vec3* full_extents, std::size_t count)
{
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btBoxShape>> children;
    if (count <= 1)
    {
        shape = make_box(count == 1 ? full_extents[0] : Vec3{1.0f, 1.0f, 1.0f});
    }
    else
    {
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(count));
        btTransform centred;
        centred.setIdentity();
        for (std::size_t i = 0; i < count; ++i)
        {
            children.push_back(make_box(full_extents[i]));
            compound->addChildShape(centred, children.back().get());
        }
        shape = std::move(compound);
    }
    remove_from_world(body);
    body->rigid->setCollisionShape(shape.get());
    body->shape = std::move(shape);
    body->children = std::move(children);
    add_to_world(body);
    wake(body);
}

void set_mass_props(Body* body, float mass, Vec3 inertia_diagonal)
{
    if (body->kind != BodyKind::Dynamic)
    {
        return;
    }
    body->rigid->setMassProps(mass, to_bt(inertia_diagonal));
    body->rigid->updateInertiaTensor();
    // Bullet keeps gravity as a force: set it again for the new mass.
    if (body->in_world)
    {
        body->rigid->setGravity(body->world->dynamics.getGravity());
    }
}

void set_position(Body* body, Vec3 position)
{
    wake_touching(body);
    btTransform transform = body->rigid->getWorldTransform();
    transform.setOrigin(to_bt(position));
    body->rigid->setWorldTransform(transform);
    moved(body);
    wake(body);
}

Vec3 position(const Body* body)
{
    return from_bt(body->rigid->getWorldTransform().getOrigin());
}

void set_basis(Body* body, const Basis& rotation)
{
    wake_touching(body);
    btTransform transform = body->rigid->getWorldTransform();
    const Vec3* c = rotation.column;
    // btMatrix3x3's constructor takes rows; our columns are the local axes.
    transform.setBasis(btMatrix3x3(c[0].x, c[1].x, c[2].x, c[0].y, c[1].y, c[2].y, c[0].z, c[1].z, c[2].z));
    body->rigid->setWorldTransform(transform);
    body->rigid->updateInertiaTensor();
    moved(body);
    wake(body);
}

Basis basis(const Body* body)
{
    // getBasis()[i] is row i; the local axes are the columns.
    const btMatrix3x3& m = body->rigid->getWorldTransform().getBasis();
    return Basis{{from_bt(m.getColumn(0)), from_bt(m.getColumn(1)), from_bt(m.getColumn(2))}};
}

void set_linear_velocity(Body* body, Vec3 velocity)
{
    if (body->kind != BodyKind::Dynamic)
    {
        return;
    }
    body->rigid->setLinearVelocity(to_bt(velocity));
    wake(body);
}

Vec3 linear_velocity(const Body* body)
{
    return from_bt(body->rigid->getLinearVelocity());
}

void set_angular_momentum(Body* body, Vec3 momentum)
{
    if (body->kind != BodyKind::Dynamic)
    {
        return;
    }
    // omega = R diag(1 / I) R^T L, from the body's current orientation.
    const btMatrix3x3& r = body->rigid->getWorldTransform().getBasis();
    btMatrix3x3 inverse_world = r.scaled(body->rigid->getInvInertiaDiagLocal()) * r.transpose();
    body->rigid->setAngularVelocity(inverse_world * to_bt(momentum));
    wake(body);
}

Vec3 angular_velocity(const Body* body)
{
    return from_bt(body->rigid->getAngularVelocity());
}

void set_sleeping_parameter(Body* body, float parameter)
{
    if (body->kind != BodyKind::Dynamic)
    {
        return;
    }
    const int state = body->rigid->getActivationState();
    if (parameter <= 0.0f)
    {
        body->never_sleeps = true;
        if (state != DISABLE_SIMULATION)
        {
            body->rigid->forceActivationState(DISABLE_DEACTIVATION);
        }
        return;
    }
    body->never_sleeps = false;
    if (state == DISABLE_DEACTIVATION)
    {
        body->rigid->forceActivationState(ACTIVE_TAG);
        body->rigid->setDeactivationTime(0.0f);
    }
    // Bullet's defaults (0.8, 1.0) are for metre-sized objects; at our scale they would freeze slow slides.
    body->rigid->setSleepingThresholds(0.6f * parameter, 1.0f * parameter);
}

bool is_sleeping(const Body* body)
{
    const int state = body->rigid->getActivationState();
    return state == ISLAND_SLEEPING || state == DISABLE_SIMULATION;
}

} // namespace platform::physics::backend
