// Programs shared by the effect objects of one text on one device: the four prototypes of a run link once.
#include "d3dx9/effect/effect_programs.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace platform::d3dx9::effect
{
namespace
{

using Key = std::pair<const IDirect3DDevice9*, const CompiledEffect*>;

// Entries expire with their last effect object. A device or compiled effect cannot be freed and its address
// reused while an entry of it lives: the programs hold both. The lock and the map outlive every effect at exit.
std::mutex& registry_lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<Key, std::weak_ptr<EffectPrograms>>& registry()
{
    static auto* entries = new std::map<Key, std::weak_ptr<EffectPrograms>>;
    return *entries;
}

bool make_programs(EffectPrograms& programs, std::string& log)
{
    IDirect3DDevice9* device = programs.device.get();
    const CompiledEffect& compiled = *programs.compiled;
    for (const CompiledTechnique& technique : compiled.techniques)
        for (const CompiledPass& pass : technique.passes)
        {
            std::string messages;
            d3d9::ShaderProgram* program = d3d9::create_shader_program(device, pass.vertex_glsl, pass.pixel_glsl,
                                                                       pass.integer_blend_indices, &messages);
            if (!program)
            {
                log = "technique '" + technique.name + "', pass '" + pass.name +
                      "': the device does not build the pass: " + messages;
                return false;
            }
            programs.passes.push_back(program);
        }
    for (const UniformBlock& block : compiled.parameters.blocks)
    {
        d3d9::UniformBlock* staging = block.pass < programs.passes.size()
                                          ? d3d9::program_block(programs.passes[block.pass], block.binding, block.size)
                                          : nullptr;
        if (!staging)
        {
            log = "the device gives pass " + std::to_string(block.pass) + " no parameter block at binding " +
                  std::to_string(block.binding) + " of " + std::to_string(block.size) + " bytes";
            return false;
        }
        programs.blocks.push_back(staging);
    }
    return true;
}

} // namespace

EffectPrograms::EffectPrograms(IDirect3DDevice9* device_, std::shared_ptr<const CompiledEffect> compiled_)
    : device(device_), compiled(std::move(compiled_))
{
}

EffectPrograms::~EffectPrograms()
{
    for (d3d9::ShaderProgram* program : passes)
        d3d9::release_shader_program(device.get(), program);
    std::lock_guard<std::mutex> hold(registry_lock());
    const auto found = registry().find(Key(device.get(), compiled.get()));
    // A newer set may have taken the key since this one's last owner let go.
    if (found != registry().end() && found->second.expired())
        registry().erase(found);
}

std::shared_ptr<EffectPrograms> acquire_programs(IDirect3DDevice9* device,
                                                 const std::shared_ptr<const CompiledEffect>& compiled,
                                                 std::string& log)
{
    try
    {
        const Key key(device, compiled.get());
        {
            std::lock_guard<std::mutex> hold(registry_lock());
            const auto found = registry().find(key);
            if (found != registry().end())
                if (std::shared_ptr<EffectPrograms> shared = found->second.lock())
                    return shared;
        }
        auto programs = std::make_shared<EffectPrograms>(device, compiled);
        if (!make_programs(*programs, log))
            return nullptr;
        std::lock_guard<std::mutex> hold(registry_lock());
        registry()[key] = programs;
        return programs;
    }
    catch (const std::bad_alloc&)
    {
        log = "no memory for the effect's programs";
        return nullptr;
    }
}

} // namespace platform::d3dx9::effect
