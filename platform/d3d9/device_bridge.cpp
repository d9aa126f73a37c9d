#include "d3d9/device_bridge.h"

#include "d3d9/device.h"
#include "d3d9/resources.h"

namespace platform::d3d9 {

namespace {

Device* as_device(IDirect3DDevice9* device)
{
    // Every device of this layer is a Device.
    return static_cast<Device*>(device);
}

} // namespace

static_assert(sizeof(ScreenVertex) == sizeof(Device::ScreenVertex), "screen vertex layouts must agree");

bool read_back_buffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height)
{
    if (!device)
        return false;
    return as_device(device)->read_back(argb, width, height);
}

HRESULT draw_user_primitives(IDirect3DDevice9* device, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count,
                             const void* vertices, UINT stride, const void* indices, UINT vertex_count,
                             bool indices32)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    return as_device(device)->draw_user(fvf, type, primitive_count, vertices, stride, indices, vertex_count,
                                        indices32);
}

HRESULT draw_screen_triangles(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture,
                              const ScreenVertex* vertices, UINT vertex_count, bool linear_filter)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    return as_device(device)->draw_screen_triangles(
        texture, reinterpret_cast<const Device::ScreenVertex*>(vertices), vertex_count, linear_filter);
}

unsigned gl_texture_name(IDirect3DBaseTexture9* texture)
{
    return texture ? static_cast<Texture*>(texture)->gl_name() : 0;
}

void set_shader_program(IDirect3DDevice9* device, unsigned program, bool integer_blend_indices)
{
    if (device)
        as_device(device)->set_program_override(ProgramOverride{program, integer_blend_indices});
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

} // namespace platform::d3d9
