// Cost of one Advance(0.033, 1) as the number of icon boxes grows, while they fall onto the ground and once they rest;
// the same scene on Bullet alone; and the kit's step over Bullet's, the two stepped in turn in one run
// ("kit_over_raw").
#include "physics_scene.h"
#include "raw_bullet.h"

#include <chrono>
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

void BM_RawBulletFalling(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    raw_bullet::Scene scene(grid_extent(count), grid_extent(count), count);
    scene.step();
    int phase = 1;
    for (auto _ : state)
    {
        if (phase == kFallSteps)
        {
            state.PauseTiming();
            scene.restart();
            phase = 0;
            state.ResumeTiming();
        }
        scene.step();
        ++phase;
    }
    state.counters["boxes"] = count;
}

void BM_RawBulletAtRest(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    raw_bullet::Scene scene(grid_extent(count), grid_extent(count), count);
    int steps = 0;
    while (scene.sleeping() < count && steps < 3000)
    {
        scene.step();
        ++steps;
    }
    for (auto _ : state)
    {
        scene.step();
    }
    state.counters["boxes"] = count;
    state.counters["asleep"] = scene.sleeping();
    state.counters["steps_to_sleep"] = steps;
}

// Both worlds dropped and stepped in turn, a step of each per iteration, so that a loaded machine slows them alike:
// the ratio of their summed step times. range(1): 0 falling (both restarted every kFallSteps), 1 at rest.
void BM_KitOverRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int count = static_cast<int>(state.range(0));
    const bool at_rest = state.range(1) != 0;
    Scene kit(grid_extent(count), grid_extent(count));
    std::vector<neRigidBody*> boxes = drop_icons(kit, count);
    std::vector<neV3> starts;
    for (neRigidBody* box : boxes)
    {
        starts.push_back(box->GetPos());
    }
    raw_bullet::Scene raw(grid_extent(count), grid_extent(count), count);
    if (at_rest)
    {
        step_until_asleep(kit, boxes, 3000);
        for (int i = 0; i < 3000 && raw.sleeping() < count; ++i)
        {
            raw.step();
        }
    }
    kit.step();
    raw.step();
    Clock::duration kit_time{}, raw_time{};
    int phase = 1;
    for (auto _ : state)
    {
        if (!at_rest && phase == kFallSteps)
        {
            put_back_at_the_top(boxes, starts);
            raw.restart();
            phase = 0;
        }
        const Clock::time_point t0 = Clock::now();
        kit.simulator()->Advance(kStep, 1);
        const Clock::time_point t1 = Clock::now();
        raw.step();
        const Clock::time_point t2 = Clock::now();
        kit_time += t1 - t0;
        raw_time += t2 - t1;
        ++phase;
    }
    state.counters["boxes"] = count;
    state.counters["kit_us"] = std::chrono::duration<double, std::micro>(kit_time).count() / state.iterations();
    state.counters["raw_us"] = std::chrono::duration<double, std::micro>(raw_time).count() / state.iterations();
    state.counters["kit_over_raw"] = raw_time.count() > 0 ? double(kit_time.count()) / double(raw_time.count()) : 0.0;
}

} // namespace

BENCHMARK(BM_AdvanceFalling)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceAtRest)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletFalling)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletAtRest)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitOverRaw)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({50, 1})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->ArgNames({"boxes", "at_rest"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
