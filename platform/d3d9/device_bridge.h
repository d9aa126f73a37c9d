// Entries of the device for the rest of the layer (D3DX, the effect framework) and for tests. Not part of the
// Direct3D API; every function accepts any device made by this layer and is harmless on a released one. Programs
// and blocks are handles: no GL name crosses this header.
#pragma once

#include "d3d9/caps.h"

#include <cstddef>
#include <cstdint>

#include <d3d9.h>

#include <string>
#include <vector>

namespace platform::d3d9
{

// The back buffer as 0xAARRGGBB values, top row first, alpha forced to 0xFF. Waits for the GL work issued so far.
// Callable between draws and after Present. False (and nothing read) on a released device.
bool read_back_buffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height);

// Draws user geometry with the device state of the moment (transforms, material, lights, render, stage and sampler
// states, stage-0 texture) as if `fvf` and a buffer holding `vertices` were set, without changing the device's
// FVF or stream. `indices` (16-bit unless `indices32`) may be NULL for a non-indexed draw; `vertex_count` is the
// number of vertices the indices refer to.
HRESULT draw_user_primitives(IDirect3DDevice9* device, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count,
                             const void* vertices, UINT stride, const void* indices, UINT vertex_count, bool indices32);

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
HRESULT draw_screen_triangles(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, const ScreenVertex* vertices,
                              UINT vertex_count, bool linear_filter);

// Forgets what the device believes GL holds, after GL calls of someone else on the device's context.
void invalidate_device_gl_state(IDirect3DDevice9* device);

// Waits until GL has finished the work issued so far (for timings).
void wait_for_gpu(IDirect3DDevice9* device);

// Back-buffer size.
UINT back_buffer_width(IDirect3DDevice9* device);
UINT back_buffer_height(IDirect3DDevice9* device);

// ---- Holding the device

// Takes an internal reference: the device object stays alive until the matching release_device without counting as
// one of its users' references, so its users' last Release still ends its GL context and leaves it released (every
// call on it then succeeds without GL work, from any thread). The device's own resources hold it this way, and so
// must every object of the layer that keeps a device. Any thread; NULL is ignored.
void hold_device(IDirect3DDevice9* device);

// Gives back one reference taken by hold_device; the last one of a released device deletes the object, so the
// pointer must not be used after it. Any thread; NULL is ignored.
void release_device(IDirect3DDevice9* device);

// ---- Shader programs: the passes of the effect framework

struct ShaderProgram;
struct UniformBlock;

// Compiles and links two GLSL 4.50 texts into a program of the device. Vertex inputs use the fixed attribute
// locations of vertex_layout.h (POSITION 0, BLENDWEIGHT 1, BLENDINDICES 2, NORMAL 3, COLOR0 4, COLOR1 5,
// TEXCOORD0 6); uniform blocks and the sampler carry an explicit layout(binding = n) (the sampler at 0 reads the
// stage-0 texture with sampler 0's states). `integer_blend_indices`: BLENDINDICES is an integer input, fed the
// four UBYTE4 bytes as integers (its first component is the first byte); otherwise a float input fed them as
// 0 to 255. A vertex stage that declares `uniform vec2 u_pixel_offset;` gets the device's pixel-centre offset set
// before each draw exactly as the fixed-function programs do (it adds `u_pixel_offset * gl_Position.w` to
// gl_Position.xy itself); clip-space z runs from 0 to w as in Direct3D, through the device's clip control.
// The device's thread only. Null on failure, with `*log` (when not NULL) holding the compile and link messages, or
// why nothing was compiled (a released device, another thread); on success `*log` holds the driver's warnings,
// usually none. Changes no device state and not the current pass.
ShaderProgram* create_shader_program(IDirect3DDevice9* device, const std::string& vertex_glsl,
                                     const std::string& fragment_glsl, bool integer_blend_indices, std::string* log);

// Frees the program with its blocks; if it is the current pass the device returns to fixed function. When the
// device is released, its programs lose their GL objects with the context, but their records and their blocks
// stay valid (taking every call harmlessly, drawing nothing) until this call or until the device object is deleted:
// keep the device held for as long as its programs are kept. Any thread, though not while another thread makes or
// frees programs of the same device (a live device's GL program released on another thread is deleted at the
// device's next GL work). NULL, a program of another device or one already freed is ignored.
void release_shader_program(IDirect3DDevice9* device, ShaderProgram* program);

// The program's uniform block at `binding`: a CPU copy of `size` bytes, zeroed, which the device uploads (see
// write_block). `size` must cover the block as GL lays it out. Asking again for a binding gives the same block when
// `size` matches (also on a released device). Null, with nothing changed, when the program has no active block at
// that binding, `size` is smaller than the block or differs from the block already given, or a new block is asked
// of a program that has lost its GL objects (a released device) or on a thread other than the device's. NULL
// program: null.
UniformBlock* program_block(ShaderProgram* program, unsigned binding, std::size_t size);

// Copies `n` bytes to `offset` in the block's CPU copy and marks them dirty. The device uploads the dirty bytes of
// the current pass's blocks inside each draw, just before drawing, so a write made after set_shader_pass reaches
// the next draw; bytes written with the value they already hold are not uploaded again, nor is a block that did
// not change. Out of range (offset + n beyond the
// block), a NULL block or NULL bytes with n > 0: nothing written, false. The device's thread (the copy is not
// locked); harmless on a released device (the copy is written, nothing uploads it).
bool write_block(UniformBlock* block, std::size_t offset, const void* bytes, std::size_t n);

// Makes `program` replace fixed-function vertex and pixel processing for the following draws: raster states (cull,
// fill, depth, alpha blending, colour writes), the stage-0 texture on unit 0 and sampler 0's states still come from
// the device; stage operations, lighting, material, alpha test and texture-coordinate states don't apply. NULL
// returns to fixed function, as every draw was before. The shadow is not changed (Get... answer as before). A
// program of another device is refused and nothing changes. Harmless on a released device. The device's thread.
void set_shader_pass(IDirect3DDevice9* device, ShaderProgram* program);

} // namespace platform::d3d9
