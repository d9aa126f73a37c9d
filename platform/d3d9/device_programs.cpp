// The effect framework's programs on the device: their records, blocks and the current pass.
#include "d3d9/device.h"
#include "d3d9/refuse.h"

#include <algorithm>

namespace platform::d3d9
{

// Makes, finds and drops shader programs and their uniform blocks, and tracks which program is the
// current pass. programs_ owns each record and callers hold plain pointers, valid until
// release_program erases the record. Creation and new blocks need a usable GL, while release works
// in any state by deleting, queueing or forgetting the GL program. When the context goes,
// forget_programs clears the gl pointers but leaves the records for their holders.
ShaderProgram* Device::create_program(const std::string& vertex, const std::string& fragment, bool integer_indices,
                                      std::string* log)
{
    static const char* const kMethod = "create_shader_program";
    if (!gl_usable())
    {
        const char* why = attached_ ? "not on the device's thread" : "the device is released";
        if (log)
            *log = std::string("no program made: ") + why;
        report(kMethod, "%s", why);
        return nullptr;
    }
    if (log)
        log->clear();
    auto program = std::make_unique<ShaderProgram>();
    program->device = this;
    program->gl = backend::create_program(context_, vertex, fragment, integer_indices, log);
    // On failure the local unique_ptr frees the record, so programs_ never lists one that GL
    // refused.
    if (!program->gl)
    {
        report(kMethod, "GL does not compile or link the texts");
        return nullptr;
    }
    programs_.push_back(std::move(program));
    return programs_.back().get();
}

void Device::release_program(ShaderProgram* program)
{
    // Compares addresses without reading through the pointer, so one already released is reported
    // rather than dereferenced.
    auto found = std::find_if(programs_.begin(), programs_.end(),
                              [program](const std::unique_ptr<ShaderProgram>& p) { return p.get() == program; });
    if (found == programs_.end())
    {
        report("release_shader_program", "%p is no live program of this device", (void*)program);
        return;
    }
    // The pass must not outlive its program; clearing it also forces a new choice of program.
    if (pass_ == program)
    {
        pass_ = nullptr;
        dirty_.program_key = true;
    }
    if (program->gl)
    {
        if (gl_usable())
        {
            backend::delete_program(context_, program->gl);
        }
        else if (attached_)
        {
            // The device lives but this thread cannot use GL, so the program waits for
            // flush_deferred.
            std::lock_guard<std::mutex> lock(deferred_mutex_);
            deferred_programs_.push_back(program->gl);
        }
        else
        {
            backend::forget_program(program->gl);
        }
    }
    // Frees the record and the blocks it owns, so pointers from block_of for this program end here
    // too.
    programs_.erase(found);
}

// Returns the one block for a binding, making it on first request. A block's size is fixed by that
// request: 64 bytes at binding 2, then 80 at the same binding, reports and returns null.
UniformBlock* Device::block_of(ShaderProgram* program, unsigned binding, std::size_t size)
{
    static const char* const kMethod = "program_block";
    for (auto& block : program->blocks)
    {
        if (block->binding != binding)
            continue;
        if (block->bytes.size() == size)
            return block.get();
        report(kMethod, "the block at binding %u has %zu bytes, not %zu", binding, block->bytes.size(), size);
        return nullptr;
    }
    // Tested after the search, so existing blocks can still be reached once the device is
    // released.
    if (!program->gl || !gl_usable())
    {
        report(kMethod, "%s", program->gl ? "not on the device's thread" : "the device is released");
        return nullptr;
    }
    if (!backend::attach_block(context_, program->gl, binding, size))
    {
        report(kMethod, "no active block at binding %u, or %zu bytes do not cover it", binding, size);
        return nullptr;
    }
    auto block = std::make_unique<UniformBlock>();
    block->program = program;
    block->binding = binding;
    // New blocks start zeroed.
    block->bytes.assign(size, 0);
    program->blocks.push_back(std::move(block));
    return program->blocks.back().get();
}

// Null is allowed and ends the pass. Setting the same program again changes nothing and raises no
// flag.
void Device::set_pass(ShaderProgram* program)
{
    if (program && program->device != this)
    {
        report("set_shader_pass", "%p is a program of another device", (void*)program);
        return;
    }
    if (pass_ == program)
        return;
    pass_ = program;
    dirty_.program_key = true;
}

void Device::forget_programs()
{
    for (auto& program : programs_)
    {
        if (program->gl)
            backend::forget_program(program->gl);
        program->gl = nullptr;
    }
    // Programs queued by release_program have no record left in programs_, so they are forgotten
    // separately.
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    for (backend::Program* program : deferred_programs_)
        backend::forget_program(program);
    deferred_programs_.clear();
}

} // namespace platform::d3d9
