// Per-update costs of a character's mesh: one SetAnimationFrame (one slerp, one interpolation and two matrix
// products per joint) for the Zib, Mavo and the helmet, and one processor skinning of the Zib and of Mavo into the
// plain vertex buffer of a real device. Run from the build folder (the models come from its assets) under an X
// server for the skinning (scripts/xvfb.sh).
#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoSkinnedMesh.h"
#include "support/d3d9_fixture.h"

#include <string>

#include <benchmark/benchmark.h>

namespace
{

const char* const kModels[] = {"Zib_05.ms3d", "Mavo_06.ms3d", "zib-helmet.ms3d"};

bool load(zmvoMS3DModel& model, const char* name)
{
    static const zmvo_test::Manifest manifest = zmvo_test::load_manifest();
    const zmvo_test::ManifestEntry* entry = manifest.entry(name);
    return entry != nullptr && model.LoadFromResource(name, entry->resource) && model.GetNumTriangles() > 0;
}

// Frames stepped as the walk steps them (1.7 a update), wrapping inside the keys, so that no call is skipped.
void SetAnimationFrame(benchmark::State& state)
{
    const char* name = kModels[state.range(0)];
    zmvoMS3DModel model;
    if (!load(model, name))
    {
        state.SkipWithError("model not found: run from the build folder (ZMVO_BINARY_DIR)");
        return;
    }
    zmvoSkinnedMesh mesh;
    mesh.m_pModel = &model;
    mesh.BuildSkeleton();
    const float last = model.GetTotalFrames() > 2 ? static_cast<float>(model.GetTotalFrames() - 2) : 1.0f;
    float frame = 1.0f;
    for (auto _ : state)
    {
        mesh.SetAnimationFrame(frame, false);
        benchmark::DoNotOptimize(mesh.m_vJoints.data());
        frame += 1.7f;
        if (frame > last)
            frame -= last - 1.0f;
    }
    state.SetLabel(std::string(name) + ", " + std::to_string(mesh.m_vJoints.size()) + " joints");
}
BENCHMARK(SetAnimationFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// One processor skinning at a walk pose: every vertex through its joint, then the buffer rewritten whole.
void ProcessorSkinning(benchmark::State& state)
{
    const char* name = kModels[state.range(0)];
    zmvo_test::D3D9Window screen;
    if (!screen.open(64, 64))
    {
        state.SkipWithError("no display or device");
        return;
    }
    zmvoMS3DModel model;
    if (!load(model, name))
    {
        state.SkipWithError("model not found: run from the build folder (ZMVO_BINARY_DIR)");
        return;
    }
    zmvoSkinnedMesh prototype;
    if (FAILED(prototype.CreateFromModel(screen.device(), &model, ".\\")))
    {
        state.SkipWithError("the mesh could not be built");
        return;
    }
    zmvoSkinnedMesh mesh;
    mesh = prototype;
    mesh.SetAnimationFrame(12.0f, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.UpdateSoftwareSkinning());
    state.SetLabel(std::string(name) + ", " + std::to_string(mesh.m_vAnimatedVertices.size()) + " vertices");
    state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(mesh.m_vAnimatedVertices.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ProcessorSkinning)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
