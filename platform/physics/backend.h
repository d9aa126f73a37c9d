// What the physics front needs from a rigid-body engine, in our own types: worlds, bodies with box shapes, steps.
#pragma once

#include <cstddef>

namespace platform::physics
{

struct Vec3
{
    float x, y, z;
};

// An orientation by its columns: the body's local x, y and z axes in world coordinates.
struct Basis
{
    Vec3 column[3];
};

namespace backend
{

struct World;
struct Body;

enum class BodyKind
{
    Dynamic, // moves under gravity and contacts
    Fixed,   // never moves; dynamic bodies collide with it
};

// A world with that gravity (units/s^2). Never null.
World* create_world(Vec3 gravity);
// Frees the world. Every body of it must have been destroyed first.
void destroy_world(World* world);
void set_gravity(World* world, Vec3 gravity);
Vec3 gravity(const World* world);
// Exactly one fixed step of dt seconds of simulated time, without interpolation.
void step(World* world, float dt);

// A body of mass 1 (Fixed: 0) with a 1 x 1 x 1 box at the origin, level, at rest; not yet simulated.
Body* create_body(World* world, BodyKind kind);
// Takes the body out of its world and frees it with its shape.
void destroy_body(Body* body);
// Wakes the sleeping bodies in contact with this one, before it goes away, so that none is left hanging in the air.
void wake_touching_bodies(Body* body);

// Gives the body a shape made of count boxes centred on it (full extents, each at least 0 and finite) and puts it
// into the world, or back into it with the new shape. count 0 keeps a 1 x 1 x 1 box.
void set_boxes(Body* body, const Vec3* full_extents, std::size_t count);

// Dynamic bodies only; mass > 0, inertia diagonal components >= 0 (0 means no turning about that axis).
void set_mass_props(Body* body, float mass, Vec3 inertia_diagonal);

// Teleports: the body is there from the next step on. A dynamic body wakes.
void set_position(Body* body, Vec3 position);
Vec3 position(const Body* body);
// rotation must be a proper rotation (orthonormal columns, determinant +1). A dynamic body wakes.
void set_basis(Body* body, const Basis& rotation);
Basis basis(const Body* body);

// Dynamic bodies only; each wakes the body.
void set_linear_velocity(Body* body, Vec3 velocity);
Vec3 linear_velocity(const Body* body);
void set_angular_momentum(Body* body, Vec3 momentum);
Vec3 angular_velocity(const Body* body);

// Dynamic bodies only: parameter <= 0 never sleeps; else it sleeps below 0.6 p units/s and p rad/s held for 2 s.
void set_sleeping_parameter(Body* body, float parameter);
bool is_sleeping(const Body* body);

} // namespace backend
} // namespace platform::physics
