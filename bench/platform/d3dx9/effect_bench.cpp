// Compiling the carried skinning effect: the first compile in a process (glslang's built-in tables included),
// later compiles of a new text, and the cached compile every further prototype gets.
#include "d3dx9/effect/compiled_effect.h"
#include "models/zmvoSkinningEffect.h"

#include <string>

#include <benchmark/benchmark.h>

namespace
{

using namespace platform::d3dx9::effect;

// Registered first, run once: the cost the program pays at start for its first prototype.
void BM_EffectCompileFirstInProcess(benchmark::State& state)
{
    for (auto _ : state)
    {
        const EffectCompilation r = compile_effect_uncached(g_szSkinningEffect, g_uSkinningEffectLength);
        if (!r.effect)
            state.SkipWithError(r.diagnostics.c_str());
        benchmark::DoNotOptimize(r.effect.get());
    }
}
BENCHMARK(BM_EffectCompileFirstInProcess)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A text not seen before, glslang already initialised. Wall time: the compile runs on a thread of its own.
void BM_EffectCompileUncached(benchmark::State& state)
{
    for (auto _ : state)
    {
        const EffectCompilation r = compile_effect_uncached(g_szSkinningEffect, g_uSkinningEffectLength);
        if (!r.effect)
            state.SkipWithError(r.diagnostics.c_str());
        benchmark::DoNotOptimize(r.effect.get());
    }
}
BENCHMARK(BM_EffectCompileUncached)->UseRealTime()->Unit(benchmark::kMillisecond);

// The front end alone, for its share of the above.
void BM_EffectFrontEnd(benchmark::State& state)
{
    for (auto _ : state)
    {
        EffectSource source;
        std::string diagnostic;
        benchmark::DoNotOptimize(parse_effect_source(g_szSkinningEffect, g_uSkinningEffectLength, source, diagnostic));
    }
}
BENCHMARK(BM_EffectFrontEnd)->Unit(benchmark::kMicrosecond);

// The second to fourth prototypes: the same text, found in the cache.
void BM_EffectCompileCached(benchmark::State& state)
{
    compile_effect(g_szSkinningEffect, g_uSkinningEffectLength);
    for (auto _ : state)
    {
        const EffectCompilation r = compile_effect(g_szSkinningEffect, g_uSkinningEffectLength);
        benchmark::DoNotOptimize(r.effect.get());
    }
}
BENCHMARK(BM_EffectCompileCached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
