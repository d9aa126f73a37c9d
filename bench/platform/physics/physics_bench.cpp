// Cost of one Advance(0.033, 1) as the number of icon boxes grows, while they fall onto the ground and once they rest.
#include "physics_scene.h"

#include <vector>

#include <benchmark/benchmark.h>

using namespace physics_scene;

namespace
{

// Steps from the drop at height 10 until just after the landing.
constexpr int kFallSteps = 45;

void put_back_at_the_top(const std::vector<neRigidBody*>& boxes, const std::vector<neV3>& starts)
{
    neM3 level;
    level.SetIdentity();
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        boxes[i]->SetVelocity(v3(0.0f, 0.0f, 0.0f));
        boxes[i]->SetAngularMomentum(v3(0.0f, 0.0f, 0.0f));
        boxes[i]->SetRotation(level);
        boxes[i]->SetPos(starts[i]);
    }
}

// Each iteration is one step of the drop; every kFallSteps the boxes go back to the top (untimed), so every timed
// step is part of a fall or a landing.
void BM_AdvanceFalling(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(grid_extent(count), grid_extent(count));
    std::vector<neRigidBody*> boxes = drop_icons(scene, count);
    std::vector<neV3> starts;
    for (neRigidBody* box : boxes)
    {
        starts.push_back(box->GetPos());
    }
    scene.step(); // the first step builds Bullet's caches
    int phase = 1;
    for (auto _ : state)
    {
        if (phase == kFallSteps)
        {
            state.PauseTiming();
            put_back_at_the_top(boxes, starts);
            phase = 0;
            state.ResumeTiming();
        }
        scene.simulator()->Advance(kStep, 1);
        ++phase;
    }
    state.counters["boxes"] = count;
    state.counters["time_per_box"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AdvanceAtRest(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(grid_extent(count), grid_extent(count));
    std::vector<neRigidBody*> boxes = drop_icons(scene, count);
    const int steps = step_until_asleep(scene, boxes, 3000);
    int asleep = 0;
    for (neRigidBody* box : boxes)
    {
        asleep += box->IsIdle() ? 1 : 0;
    }
    for (auto _ : state)
    {
        scene.simulator()->Advance(kStep, 1);
    }
    state.counters["boxes"] = count;
    state.counters["asleep"] = asleep;
    state.counters["steps_to_sleep"] = steps;
}

} // namespace

BENCHMARK(BM_AdvanceFalling)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceAtRest)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
