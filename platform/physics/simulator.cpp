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

// A body of one kind: its record kept in `storage` for the simulator's life, its address among the `live` ones.
// Null for a refused simulator (already reported) or when memory runs out.
template <typename Record, typename Kit>
Kit* create_body(SimulatorRecord* simulator, std::vector<std::unique_ptr<Record>> SimulatorRecord::*storage,
                 std::unordered_map<const Kit*, Record*> SimulatorRecord::*live, backend::BodyKind kind,
                 const char* out_of_memory, const void* self)
{
    if (simulator == nullptr)
    {
        return nullptr;
    }
    try
    {
        auto record = std::make_unique<Record>();
        Record* raw = record.get();
        (simulator->*storage).reserve((simulator->*storage).size() + 1);
        (simulator->*live).reserve((simulator->*live).size() + 1);
        record->simulator = simulator;
        record->body = backend::create_body(simulator->world, kind);
        (simulator->*storage).push_back(std::move(record));
        (simulator->*live).emplace(raw, raw);
        return raw;
    }
    catch (const std::bad_alloc&)
    {
        report_refusal(out_of_memory, self);
        return nullptr;
    }
}

// Only the simulator's live bodies of this kind are freed: a body of another simulator or kind, or one already
// freed, is refused. Nothing for a refused simulator (already reported).
template <typename Record, typename Kit>
void free_body(SimulatorRecord* simulator, std::unordered_map<const Kit*, Record*> SimulatorRecord::*live, Kit* body,
               const char* operation)
{
    if (simulator == nullptr)
    {
        return;
    }
    auto& bodies = simulator->*live;
    auto it = bodies.find(body);
    if (it == bodies.end())
    {
        report_refusal(operation, body);
        return;
    }
    backend::wake_touching_bodies(it->second->body);
    retire(simulator, it->second);
    bodies.erase(it);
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
    SimulatorRecord* simulator = simulator_or_refuse(sim, "neSimulator::DestroySimulator");
    if (simulator == nullptr)
    {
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
    return create_body(simulator_or_refuse(this, "neSimulator::CreateRigidBody"), &SimulatorRecord::rigid_storage,
                       &SimulatorRecord::rigid_bodies, backend::BodyKind::Dynamic,
                       "neSimulator::CreateRigidBody (out of memory)", this);
}

neAnimatedBody* neSimulator::CreateAnimatedBody()
{
    return create_body(simulator_or_refuse(this, "neSimulator::CreateAnimatedBody"), &SimulatorRecord::animated_storage,
                       &SimulatorRecord::animated_bodies, backend::BodyKind::Fixed,
                       "neSimulator::CreateAnimatedBody (out of memory)", this);
}

void neSimulator::FreeRigidBody(neRigidBody* body)
{
    if (body != nullptr)
    {
        free_body(simulator_or_refuse(this, "neSimulator::FreeRigidBody"), &SimulatorRecord::rigid_bodies, body,
                  "neSimulator::FreeRigidBody");
    }
}

void neSimulator::FreeAnimatedBody(neAnimatedBody* body)
{
    if (body != nullptr)
    {
        free_body(simulator_or_refuse(this, "neSimulator::FreeAnimatedBody"), &SimulatorRecord::animated_bodies, body,
                  "neSimulator::FreeAnimatedBody");
    }
}

void neSimulator::Advance(f32 sec, s32 nSteps, nePerformanceReport*)
{
    SimulatorRecord* simulator = simulator_or_refuse(this, "neSimulator::Advance");
    if (simulator == nullptr)
    {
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
    if (SimulatorRecord* simulator = simulator_or_refuse(this, "neSimulator::SetGravity", is_finite(gravity)))
    {
        backend::set_gravity(simulator->world, to_vec3(gravity));
    }
}

neV3 neSimulator::Gravity()
{
    SimulatorRecord* simulator = simulator_or_refuse(this, "neSimulator::Gravity");
    if (simulator == nullptr)
    {
        neV3 zero;
        return zero.SetZero();
    }
    return to_ne(backend::gravity(simulator->world));
}
