// The physics front's records: what stands behind each simulator, body and geometry pointer the kit hands out, and
// the lookups that refuse pointers the kit does not know.
#pragma once

#include "physics/backend.h"

#include <tokamak.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::physics
{

struct SimulatorRecord;
struct BodyRecord;

struct GeometryRecord final : neGeometry
{
    BodyRecord* owner = nullptr; // the body the geometry belongs to; fixed
    neV3 size{};                 // full extents as set, each >= 0
};

// What both body kinds share. Geometries are owned here and live exactly as long as the body record.
struct BodyRecord
{
    SimulatorRecord* simulator = nullptr;        // fixed
    backend::Body* body = nullptr;               // null once the body was freed
    std::vector<std::unique_ptr<GeometryRecord>> geometries;
};

struct RigidRecord final : neRigidBody, BodyRecord
{
    f32 mass = 1.0f;
    neV3 inertia{{1.0f, 1.0f, 1.0f, 0.0f}};
    f32 sleeping_parameter = 0.5f;
};

struct AnimatedRecord final : neAnimatedBody, BodyRecord
{
};

struct SimulatorRecord final : neSimulator
{
    backend::World* world = nullptr;
    // The live bodies and geometries, by the address handed out.
    std::unordered_map<const neRigidBody*, RigidRecord*> rigid_bodies;
    std::unordered_map<const neAnimatedBody*, AnimatedRecord*> animated_bodies;
    std::unordered_map<const neGeometry*, GeometryRecord*> geometries;
    // Every body record ever made here, live or freed. A freed record keeps its memory until the simulator goes, so
    // its address is never handed out again while a caller may still hold it.
    std::vector<std::unique_ptr<RigidRecord>> rigid_storage;
    std::vector<std::unique_ptr<AnimatedRecord>> animated_storage;
};

// The live simulators. Lookups search them without reading through the pointer they check.
std::vector<SimulatorRecord*>& live_simulators();

SimulatorRecord* find_simulator(const neSimulator* simulator);
RigidRecord* find_rigid_body(const neRigidBody* body);
AnimatedRecord* find_animated_body(const neAnimatedBody* body);
GeometryRecord* find_geometry(const neGeometry* geometry);

// Tells the developer on stderr that a call was refused (the first few times only, so a caller looping on a stale
// pointer cannot flood the log).
void report_refusal(const char* operation, const void* pointer);

// The record behind a pointer the kit handed out, for an entry point named `operation`. Null, with the refusal
// reported, for a pointer that is no live object of a live simulator, or when the caller's arguments were found
// invalid (`arguments_valid` false): one refusal line either way.
SimulatorRecord* simulator_or_refuse(const neSimulator* simulator, const char* operation, bool arguments_valid = true);
RigidRecord* rigid_or_refuse(const neRigidBody* body, const char* operation, bool arguments_valid = true);
AnimatedRecord* animated_or_refuse(const neAnimatedBody* body, const char* operation, bool arguments_valid = true);
GeometryRecord* geometry_or_refuse(const neGeometry* geometry, const char* operation, bool arguments_valid = true);

} // namespace platform::physics
