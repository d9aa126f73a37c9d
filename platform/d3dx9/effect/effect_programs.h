// The device programs of a compiled effect: one linked program per pass with its parameter blocks, made once per
// device and compiled text and shared by every effect object made from that text on that device.
#pragma once

#include "d3d9/device_bridge.h"
#include "d3dx9/effect/compiled_effect.h"
#include "d3dx9/held_device.h"
#include <d3d9.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

// The blocks are the device's staging copies: they hold the values of one effect object at a time, the `writer`,
// whose setters write through to them. Another object sharing the programs writes its whole images at its Pass
// and becomes the writer (effect.cpp). Device thread only, as the programs are.
struct EffectPrograms
{
    EffectPrograms(IDirect3DDevice9* device, std::shared_ptr<const CompiledEffect> compiled);
    // Frees the programs (the device returns to fixed function if one of them is the current pass).
    ~EffectPrograms();
    EffectPrograms(const EffectPrograms&) = delete;
    EffectPrograms& operator=(const EffectPrograms&) = delete;

    HeldDevice device; // held for release_shader_program at the end
    std::shared_ptr<const CompiledEffect> compiled;
    std::vector<d3d9::ShaderProgram*> passes; // every pass of every technique, in declaration order
    std::vector<d3d9::UniformBlock*> blocks;  // parallel to compiled->parameters.blocks
    const void* writer = nullptr;             // the effect object whose values the blocks hold; null: none yet
};

// The programs of `compiled` on `device`: the ones made already, while any effect object keeps them, else new
// ones. Null when the device does not compile, link or give a block to a pass, with the device's messages in `log`.
std::shared_ptr<EffectPrograms> acquire_programs(IDirect3DDevice9* device,
                                                 const std::shared_ptr<const CompiledEffect>& compiled,
                                                 std::string& log);

} // namespace platform::d3dx9::effect
