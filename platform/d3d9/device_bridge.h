// Entries of the device for the rest of the layer (D3DX, the effect framework) and for tests. Not part of the
// Direct3D API; every function accepts any device made by this layer and is harmless on a released one.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "d3d9/caps.h"

namespace platform::d3d9 {

// The back buffer as 0xAARRGGBB values, top row first, alpha forced to 0xFF. Waits for the GL work issued so far.
// Callable between draws and after Present. False (and nothing read) on a released device.
bool read_back_buffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height);

// Draws user geometry with the device state of the moment (transforms, material, lights, render, stage and sampler
// states, stage-0 texture) as if `fvf` and a buffer holding `vertices` were set, without changing the device's
// FVF or stream. `indices` (16-bit unless `indices32`) may be NULL for a non-indexed draw; `vertex_count` is the
// number of vertices the indices refer to.
HRESULT draw_user_primitives(IDirect3DDevice9* device, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count,
                             const void* vertices, UINT stride, const void* indices, UINT vertex_count,
                             bool indices32);

// A vertex of the screen-space path: position in back-buffer pixels (origin top-left, y down), colour, uv.
struct ScreenVertex
{
    float x, y;
    D3DCOLOR colour;
    float u, v;
};

// Triangles in back-buffer pixels for the sprite and the font: texel colour x vertex colour (vertex colour alone
// when `texture` is NULL), alpha-blended SRCALPHA/INVSRCALPHA, fragments of alpha 0 dropped, no depth, no culling,
// clamped addressing, point or linear filtering. A quad from (x, y) to (x + w, y + h) with uv 0..1 puts texel
// (i, j) of a w x h texture exactly on pixel (x + i, y + j). Leaves every device state as it was.
HRESULT draw_screen_triangles(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture,
                              const ScreenVertex* vertices, UINT vertex_count, bool linear_filter);

// The GL texture name behind a texture of this layer (0 when the device is released).
unsigned gl_texture_name(IDirect3DBaseTexture9* texture);

// Replaces fixed-function vertex and pixel processing by `program` (a linked GL program whose vertex inputs use
// the fixed locations POSITION 0, BLENDWEIGHT 1, BLENDINDICES 2, NORMAL 3, COLOR0 4, COLOR1 5, TEXCOORD0 6) for
// the following draws; 0 returns to fixed function. The program's uniforms are its owner's business; raster
// states, the stage-0 texture on unit 0 and sampler 0 still come from the device. `integer_blend_indices` says
// whether BLENDINDICES is declared as an integer input.
void set_shader_program(IDirect3DDevice9* device, unsigned program, bool integer_blend_indices);

// Forgets what the device believes GL holds, after GL calls of someone else on the device's context.
void invalidate_device_gl_state(IDirect3DDevice9* device);

// Waits until GL has finished the work issued so far (for timings).
void wait_for_gpu(IDirect3DDevice9* device);

// Back-buffer size.
UINT back_buffer_width(IDirect3DDevice9* device);
UINT back_buffer_height(IDirect3DDevice9* device);

} // namespace platform::d3d9
