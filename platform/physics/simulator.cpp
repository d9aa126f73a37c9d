// neSimulator: creation and destruction of worlds and bodies, and the fixed-step advance.
#include "physics/conversions.h"
#include "physics/registry.h"

#include <algorithm>
#include <new>

using namespace platform::physics;

namespace
{

// Frees the backend body behind a record and forgets the record's pointers; the record's memory stays with the
// simulator so that its address is not handed out again.
void retire(SimulatorRecord* simulator, BodyRecord* record)
{
    for (const auto& geometry : record->geometries)
    {
        simulator->geometries.erase(geometry.get());
    }
    backend::destroy_body(record->body);
    record->body = nullptr;
}

} // namespace

neSimulator* neSimulator::CreateSimulator(const neSimulatorSizeInfo&, neAllocatorAbstract*, const neV3* gravity)
{
    // The counts are hints: Bullet grows its pools as bodies come. The allocator is not kept, as its owner may end
    // before the simulator does; Bullet allocates through its own aligned allocator.
    Vec3 g{0.0f, 0.0f, 0.0f};
    if (gravity != nullptr && is_finite(*gravity))
    {
        g = to_vec3(*gravity);
    }
    try
    {
        auto record = std::make_unique<SimulatorRecord>();
        live_simulators().reserve(live_simulators().size() + 1);
        record->world = backend::create_world(g);
        live_simulators().push_back(record.get());
        return record.release();
    }
    catch (const std::bad_alloc&)
    {
        report_refusal("neSimulator::CreateSimulator (out of memory)", nullptr);
        return nullptr;
    }
}

void neSimulator::DestroySimulator(neSimulator* sim)
{
    if (sim == nullptr)
    {
        return;
    }
    SimulatorRecord* simulator = find_simulator(sim);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::DestroySimulator", sim);
        return;
    }
    auto& live = live_simulators();
    live.erase(std::remove(live.begin(), live.end(), simulator), live.end());
    // Bodies leave the world before it goes; the records go with the simulator record.
    for (const auto& record : simulator->rigid_storage)
    {
        if (record->body != nullptr)
        {
            retire(simulator, record.get());
        }
    }
    for (const auto& record : simulator->animated_storage)
    {
        if (record->body != nullptr)
        {
            retire(simulator, record.get());
        }
    }
    backend::destroy_world(simulator->world);
    delete simulator;
}

neRigidBody* neSimulator::CreateRigidBody()
{
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::CreateRigidBody", this);
        return nullptr;
    }
    try
    {
        auto record = std::make_unique<RigidRecord>();
        RigidRecord* raw = record.get();
        simulator->rigid_storage.reserve(simulator->rigid_storage.size() + 1);
        simulator->rigid_bodies.reserve(simulator->rigid_bodies.size() + 1);
        record->simulator = simulator;
        record->body = backend::create_body(simulator->world, backend::BodyKind::Dynamic);
        simulator->rigid_storage.push_back(std::move(record));
        simulator->rigid_bodies.emplace(raw, raw);
        return raw;
    }
    catch (const std::bad_alloc&)
    {
        report_refusal("neSimulator::CreateRigidBody (out of memory)", this);
        return nullptr;
    }
}

neAnimatedBody* neSimulator::CreateAnimatedBody()
{
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::CreateAnimatedBody", this);
        return nullptr;
    }
    try
    {
        auto record = std::make_unique<AnimatedRecord>();
        AnimatedRecord* raw = record.get();
        simulator->animated_storage.reserve(simulator->animated_storage.size() + 1);
        simulator->animated_bodies.reserve(simulator->animated_bodies.size() + 1);
        record->simulator = simulator;
        record->body = backend::create_body(simulator->world, backend::BodyKind::Fixed);
        simulator->animated_storage.push_back(std::move(record));
        simulator->animated_bodies.emplace(raw, raw);
        return raw;
    }
    catch (const std::bad_alloc&)
    {
        report_refusal("neSimulator::CreateAnimatedBody (out of memory)", this);
        return nullptr;
    }
}

void neSimulator::FreeRigidBody(neRigidBody* body)
{
    if (body == nullptr)
    {
        return;
    }
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::FreeRigidBody", this);
        return;
    }
    // Only this simulator's live bodies of this kind: a body of another simulator or kind, or one already freed,
    // is refused.
    auto it = simulator->rigid_bodies.find(body);
    if (it == simulator->rigid_bodies.end())
    {
        report_refusal("neSimulator::FreeRigidBody", body);
        return;
    }
    backend::wake_touching_bodies(it->second->body);
    retire(simulator, it->second);
    simulator->rigid_bodies.erase(it);
}

void neSimulator::FreeAnimatedBody(neAnimatedBody* body)
{
    if (body == nullptr)
    {
        return;
    }
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::FreeAnimatedBody", this);
        return;
    }
    // Only this simulator's live bodies of this kind: a body of another simulator or kind, or one already freed,
    // is refused.
    auto it = simulator->animated_bodies.find(body);
    if (it == simulator->animated_bodies.end())
    {
        report_refusal("neSimulator::FreeAnimatedBody", body);
        return;
    }
    backend::wake_touching_bodies(it->second->body);
    retire(simulator, it->second);
    simulator->animated_bodies.erase(it);
}

void neSimulator::Advance(f32 sec, s32 nSteps, nePerformanceReport*)
{
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::Advance", this);
        return;
    }
    if (!is_finite(sec) || sec <= 0.0f || nSteps <= 0)
    {
        return;
    }
    const f32 dt = sec / static_cast<f32>(nSteps);
    for (s32 i = 0; i < nSteps; ++i)
    {
        backend::step(simulator->world, dt);
    }
}

void neSimulator::SetGravity(const neV3& gravity)
{
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr || !is_finite(gravity))
    {
        report_refusal("neSimulator::SetGravity", this);
        return;
    }
    backend::set_gravity(simulator->world, to_vec3(gravity));
}

neV3 neSimulator::Gravity()
{
    SimulatorRecord* simulator = find_simulator(this);
    if (simulator == nullptr)
    {
        report_refusal("neSimulator::Gravity", this);
        neV3 zero;
        return zero.SetZero();
    }
    return to_ne(backend::gravity(simulator->world));
}
