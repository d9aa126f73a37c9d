// Lookups of the pointers the kit handed out; none reads through the pointer it checks.
#include "physics/registry.h"

#include <atomic>
#include <cstdio>

namespace platform::physics
{

// Decides whether an address names a live simulator, body or geometry by comparing or hashing it,
// so a stale pointer simply fails to match. Simulators are matched against the live list; bodies
// and geometries are looked up in the maps of each simulator on that list, so taking a simulator
// off it hides all it owns. The refusing variants run the same lookups and pass the result on,
// turning a miss or bad arguments into null plus a report.
std::vector<SimulatorRecord*>& live_simulators()
{
    // Never destroyed: the last bodies are freed and the simulator destroyed from the program's exit handlers, which
    // may run after the destructors of statics made later than their registration.
    static auto* simulators = new std::vector<SimulatorRecord*>;
    return *simulators;
}

SimulatorRecord* find_simulator(const neSimulator* simulator)
{
    for (SimulatorRecord* record : live_simulators())
    {
        // The record is converted to its base, not the argument to a record, so the unverified
        // pointer is only compared.
        if (static_cast<const neSimulator*>(record) == simulator)
        {
            return record;
        }
    }
    return nullptr;
}

namespace
{

template <typename Record>
Record* or_refuse(Record* record, const void* pointer, const char* operation, bool arguments_valid)
{
    if (record == nullptr || !arguments_valid)
    {
        report_refusal(operation, pointer);
        return nullptr;
    }
    return record;
}

// The map is chosen by a pointer to member, so one search serves all three kinds, at one hash
// lookup per live simulator.
template <typename Map, typename Key> typename Map::mapped_type find_in(Map SimulatorRecord::*map, Key key)
{
    if (key == nullptr)
    {
        return nullptr;
    }
    for (SimulatorRecord* record : live_simulators())
    {
        auto& entries = record->*map;
        auto it = entries.find(key);
        if (it != entries.end())
        {
            return it->second;
        }
    }
    return nullptr;
}

} // namespace

// Freeing a body erases its map entry, so it gives null here although its record's memory remains.
RigidRecord* find_rigid_body(const neRigidBody* body)
{
    return find_in(&SimulatorRecord::rigid_bodies, body);
}

AnimatedRecord* find_animated_body(const neAnimatedBody* body)
{
    return find_in(&SimulatorRecord::animated_bodies, body);
}

GeometryRecord* find_geometry(const neGeometry* geometry)
{
    return find_in(&SimulatorRecord::geometries, geometry);
}

SimulatorRecord* simulator_or_refuse(const neSimulator* simulator, const char* operation, bool arguments_valid)
{
    return or_refuse(find_simulator(simulator), simulator, operation, arguments_valid);
}

RigidRecord* rigid_or_refuse(const neRigidBody* body, const char* operation, bool arguments_valid)
{
    return or_refuse(find_rigid_body(body), body, operation, arguments_valid);
}

AnimatedRecord* animated_or_refuse(const neAnimatedBody* body, const char* operation, bool arguments_valid)
{
    return or_refuse(find_animated_body(body), body, operation, arguments_valid);
}

GeometryRecord* geometry_or_refuse(const neGeometry* geometry, const char* operation, bool arguments_valid)
{
    return or_refuse(find_geometry(geometry), geometry, operation, arguments_valid);
}

void report_refusal(const char* operation, const void* pointer)
{
    constexpr int kReportedRefusals = 16;
    static std::atomic<int> reported{0};
    // fetch_add returns the earlier value: the first call gets 0, the sixteenth gets 15 and adds
    // the closing note, and the seventeenth gets 16 and prints nothing. All operations share this
    // count.
    const int count = reported.fetch_add(1);
    if (count < kReportedRefusals)
    {
        std::fprintf(stderr, "physics: %s refused %p: not a live object of a live simulator%s\n", operation, pointer,
                     count + 1 == kReportedRefusals ? " (further refusals are not reported)" : "");
    }
}

} // namespace platform::physics
