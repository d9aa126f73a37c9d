// The device's entries for the rest of the layer, each a null check and a call into the device.
#include "d3d9/device_bridge.h"

#include "d3d9/device.h"
#include "d3d9/refuse.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d9
{
namespace
{

// Lets code that holds a plain IDirect3DDevice9 pointer reach what Device offers beyond that
// interface. The downcast is unchecked, so a device of another implementation must not be passed
// in. Shader programs follow one path: create_shader_program makes a program, program_block hands
// out its uniform blocks, write_block fills their CPU copies and set_shader_pass selects the
// program. No block write reaches GL here; the device's next draw with that program uploads the
// range write_block left dirty.
Device* as_device(IDirect3DDevice9* device)
{
    // Every device of this layer is a Device.
    return static_cast<Device*>(device);
}

} // namespace

bool read_back_buffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height)
{
    // A NULL device leaves all three outputs untouched, while Device::read_back sets width and
    // height even when it returns false.
    if (!device)
        return false;
    return as_device(device)->read_back(argb, width, height);
}

HRESULT draw_user_primitives(IDirect3DDevice9* device, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count,
                             const void* vertices, UINT stride, const void* indices, UINT vertex_count, bool indices32)
{
    if (!device)
        return invalid_call("draw_user_primitives", "NULL device");
    // The entry's own name goes along so that draw_user reports a refusal under it.
    return as_device(device)->draw_user("draw_user_primitives", fvf, type, primitive_count, vertices, stride, indices,
                                        vertex_count, indices32);
}

HRESULT draw_screen_triangles(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, const ScreenVertex* vertices,
                              UINT vertex_count, bool linear_filter)
{
    if (!device)
        return invalid_call("draw_screen_triangles", "NULL device");
    return as_device(device)->draw_screen_triangles(texture, vertices, vertex_count, linear_filter);
}

void invalidate_device_gl_state(IDirect3DDevice9* device)
{
    if (device)
        as_device(device)->invalidate_gl_state();
}

void wait_for_gpu(IDirect3DDevice9* device)
{
    if (device)
        as_device(device)->wait_for_gpu();
}

UINT back_buffer_width(IDirect3DDevice9* device)
{
    return device ? as_device(device)->back_buffer_width() : 0;
}

UINT back_buffer_height(IDirect3DDevice9* device)
{
    return device ? as_device(device)->back_buffer_height() : 0;
}

void hold_device(IDirect3DDevice9* device)
{
    if (device)
        as_device(device)->add_internal_ref();
}

void release_device(IDirect3DDevice9* device)
{
    if (device)
        as_device(device)->release_internal_ref();
}

ShaderProgram* create_shader_program(IDirect3DDevice9* device, const std::string& vertex_glsl,
                                     const std::string& fragment_glsl, bool integer_blend_indices, std::string* log)
{
    if (!device)
    {
        // The caller's log gets the reason as well, since a null result alone doesn't tell why.
        if (log)
            *log = "no program made: NULL device";
        report("create_shader_program", "NULL device");
        return nullptr;
    }
    return as_device(device)->create_program(vertex_glsl, fragment_glsl, integer_blend_indices, log);
}

void release_shader_program(IDirect3DDevice9* device, ShaderProgram* program)
{
    if (device && program)
        as_device(device)->release_program(program);
}

UniformBlock* program_block(ShaderProgram* program, unsigned binding, std::size_t size)
{
    if (!program)
    {
        report("program_block", "NULL program");
        return nullptr;
    }
    return program->device->block_of(program, binding, size);
}

bool write_block(UniformBlock* block, std::size_t offset, const void* bytes, std::size_t n)
{
    // NULL bytes pass when n is 0; the n == 0 test further down then keeps them from memcmp.
    if (!block || (!bytes && n > 0))
    {
        report("write_block", "NULL %s", block ? "bytes" : "block");
        return false;
    }
    // Subtracting after the first test avoids the wrap that offset + n could have: in a 64-byte
    // block, 32 bytes at 48 fail because 32 > 16.
    if (offset > block->bytes.size() || n > block->bytes.size() - offset)
    {
        report("write_block", "%zu bytes at %zu leave the block's %zu", n, offset, block->bytes.size());
        return false;
    }
    unsigned char* at = block->bytes.data() + offset;
    // Bytes written again with the value they hold are not uploaded again.
    if (n == 0 || std::memcmp(at, bytes, n) == 0)
        return true;
    std::memcpy(at, bytes, n);
    // An empty range is replaced, not merged: after an upload its begin is 0, which would pull the
    // new range down to the block's start.
    if (block->dirty_end <= block->dirty_begin)
    {
        block->dirty_begin = offset;
        block->dirty_end = offset + n;
    }
    else
    {
        // One range covers all pending writes, gaps included: bytes 16 to 32 and then 48 to 64
        // give 16 to 64.
        block->dirty_begin = std::min(block->dirty_begin, offset);
        block->dirty_end = std::max(block->dirty_end, offset + n);
    }
    return true;
}

void set_shader_pass(IDirect3DDevice9* device, ShaderProgram* program)
{
    // The program isn't tested, because NULL is a valid choice here.
    if (device)
        as_device(device)->set_pass(program);
}

} // namespace platform::d3d9
