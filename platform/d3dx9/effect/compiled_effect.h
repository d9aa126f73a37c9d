// An effect text compiled for the device: per pass the two GLSL stages, their blocks and samplers, and the
// parameter table. What the effect object and the device need, without either of them.
#pragma once

#include "d3dx9/effect/effect_source.h"
#include "d3dx9/effect/parameters.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

// A sampler a pass's pixel shader reads: texture unit `unit` with these states, fed by `texture`.
struct PassSampler
{
    unsigned unit = 0;
    std::string sampler;
    std::string texture; // the texture parameter; empty when the sampler names none
    std::vector<SamplerStateValue> states;
};

struct CompiledPass
{
    std::string name;
    ShaderDecl vertex_shader, pixel_shader; // profile and entry point as written
    std::string vertex_glsl, pixel_glsl;    // GLSL 4.50 with `uniform vec2 u_pixel_offset` in the vertex stage
    int vertex_block = -1;                  // index into parameters.blocks, -1 when the stage reads no parameter
    int pixel_block = -1;
    std::vector<PassSampler> samplers;
    bool integer_blend_indices = false; // BLENDINDICES is an integer input: feed it with integer attributes
};

struct CompiledTechnique
{
    std::string name;
    std::vector<CompiledPass> passes;
};

struct CompiledEffect
{
    std::vector<CompiledTechnique> techniques;
    ParameterTable parameters;
    BlockImages initial_images; // the blocks with the parameters' default values, to copy per effect object
};

struct EffectCompilation
{
    std::shared_ptr<const CompiledEffect> effect; // null on failure
    std::string diagnostics;                      // one message per line; empty on success
};

// The largest parameter block a stage may have (what a GL uniform block holds on the drivers we run on).
constexpr uint32_t kMaxBlockSize = 65536;

// Compiles an effect text of `length` bytes. Identical texts share one compilation for the life of the process
// (the result is immutable: each effect object copies initial_images for its own values); failures are not kept.
// Thread-safe: compilations run one at a time.
EffectCompilation compile_effect(const char* text, std::size_t length);

// The same without the cache, for measuring a first compilation.
EffectCompilation compile_effect_uncached(const char* text, std::size_t length);

} // namespace platform::d3dx9::effect
