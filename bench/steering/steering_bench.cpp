// One update of every character as their wander states run it: wander in the floor plane, overlap avoidance over
// the whole list and, when nothing overlaps, neighbour avoidance, then one integration step.
#include "support/herd_scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kElapsed = 0.05f;

using zmvo_test::HerdScene;

void UpdateAll(HerdScene& herd)
{
    const std::vector<zmvoVehicle*>& all = herd.list.m_vVehicles;
    for (zmvoVehicle* v : all)
    {
        Vec3 force = v->WanderForce(kElapsed);
        force.y = 0.0f;
        Vec3 avoid = v->AvoidOverlapForce(0.0f, all);
        if (avoid == Vec3Zero)
            avoid = v->AvoidNeighboursForce(80.0f * kElapsed, all);
        force += avoid;
        const Vec3 p = v->GetPosition();
        if (std::fabs(p.x) > herd.halfWidth || std::fabs(p.z) > herd.halfDepth)
            force = v->SeekForce(Vec3(0.0f, 0.0f, 0.0f));
        v->IntegrateSteering(force, kElapsed);
    }
}

void Run(benchmark::State& state, HerdScene& herd)
{
    // Let the herd settle from its random start before measuring.
    for (int i = 0; i < 50; ++i)
        UpdateAll(herd);
    for (auto _ : state)
    {
        UpdateAll(herd);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(herd.list.m_vVehicles.size()));
    state.SetComplexityN(static_cast<int64_t>(herd.list.m_vVehicles.size()));
}

// The floor grows with the herd, so that each character has as many neighbours as 25 have on a 1024 x 768 desktop.
void BM_UpdateAllVehicles_SameDensity(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const float scale = std::sqrt(static_cast<float>(count) / 25.0f);
    HerdScene herd(count, 1, 512.0f * scale, 384.0f * scale);
    Run(state, herd);
}

// All on one 1024 x 768 desktop: with many characters most find an overlap early in the list.
void BM_UpdateAllVehicles_OneDesktop(benchmark::State& state)
{
    HerdScene herd(static_cast<int>(state.range(0)), 1);
    Run(state, herd);
}
}

BENCHMARK(BM_UpdateAllVehicles_SameDensity)->Arg(25)->Arg(100)->Arg(1000)->Complexity(benchmark::oNSquared);
BENCHMARK(BM_UpdateAllVehicles_OneDesktop)->Arg(25)->Arg(100)->Arg(1000)->Complexity(benchmark::oNSquared);

BENCHMARK_MAIN();
