// What the device front asks of its GL backend (gl/), in the layer's own types: opaque records for the adapter, the
// context and the shader programs, value ids for textures and buffers, and the front's shadow read at each draw, so
// that no GL, GLX or Xlib type leaves gl/.
//
// Threads: every entry that takes a Context does GL work and must run on the thread the context was made on (the
// front's gl_usable()), unless its comment says otherwise. Entries never report through the last error or the
// refusal tracer: they return what happened and the front decides what the API answers.
#pragma once

#include "d3d9/device_bridge.h"
#include "d3d9/shadow_state.h"
#include "d3d9/vertex_layout.h"

#include <cstddef>
#include <cstdint>

#include <d3d9.h>

#include <string>
#include <vector>

namespace platform::d3d9::backend
{

struct Adapter; // the Direct3D object's display connection
struct Context; // one device's connection, child window, GL context and back buffer
struct Program; // a linked program of a context, with the uniform buffers of its blocks

// A texture or buffer object of a context. None is never a real object.
enum class TextureId : unsigned
{
    None = 0
};
enum class BufferId : unsigned
{
    None = 0
};

// ---- Adapter (gl_adapter.cpp)

// Opens a display connection and checks, with a throw-away context on an unmapped window, that a GL context of the
// needed level (3.3 at least) can be made there; keeps the screen's size and the limits and closes the connection.
// Null when no display can be reached or no such context made. Any thread; the adapter makes no context current.
Adapter* open_adapter();
void close_adapter(Adapter* adapter);
// The default screen's size in pixels.
void screen_size(const Adapter* adapter, UINT* width, UINT* height);
// GL_MAX_TEXTURE_SIZE of the probe context (2048 when the driver gave none).
DWORD adapter_max_texture_size(const Adapter* adapter);

// ---- Context (gl_surface.cpp)

// Opens the device's own display connection, puts a child window of a GL-capable visual over the client area of
// `window` (a window of the window layer or a foreign X window; found through the window bridge), and makes a GL
// context current on the calling thread, which then owns it. The child selects no input, so keys and the pointer
// still reach `window`. `full_screen`: `window` is first made to cover the screen, on top (the display mode stays).
// On success *window_width and *window_height are the client size Present shows the back buffer in. Null when any
// step fails (an unknown or vanished window, no visual, no context); nothing is left behind then.
Context* create_context(HWND window, bool full_screen, int* window_width, int* window_height);

// The back buffer: an off-screen frame buffer of width x height (RGB colour, 24-bit depth with stencil), cleared to
// black and depth 1, and the context's fixed GL state (clip control, clockwise front faces, no dither, sRGB or
// multisampling). False when GL refuses the frame buffer; the context must then be destroyed.
bool create_back_buffer(Context* context, UINT width, UINT height);

// Destroys the context with every GL object of it, the child window (unless the window was destroyed under it) and
// the connection, tolerating the X errors of a vanished window. Programs still alive lose their GL objects: free
// their records with forget_program. `on_owner_thread` says whether the caller owns the context; from any other
// thread the context is released without making anything current here.
void destroy_context(Context* context, bool on_owner_thread);

// GL_MAX_TEXTURE_SIZE of the context (2048 when the driver gave none). Any thread.
DWORD max_texture_size(const Context* context);

// Forgets what the backend believes GL holds (bound program, vertex format, buffers, texture), after GL calls of
// someone else on this context. No GL work.
void forget_bindings(Context* context);

// ---- Frame (gl_draw.cpp, gl_surface.cpp)

// A rectangle of back-buffer pixels, origin top-left, y down, (x2, y2) exclusive; already inside the back buffer.
struct PixelRect
{
    LONG x1, y1, x2, y2;
};

// What Clear writes: the buffers asked for, and their values. Colour and depth writes are opened for it, whatever the
// render states say.
struct ClearValues
{
    bool colour = false, depth = false, stencil = false;
    D3DCOLOR colour_value = 0;
    float depth_value = 1.0f; // already within [0, 1]
    DWORD stencil_value = 0;
};

// Clears each rectangle of the back buffer. Raises dirty.raster: the write masks no longer match the render states.
void clear(Context* context, const ClearValues& values, const PixelRect* rects, std::size_t count, DirtyState& dirty);

// Shows the whole back buffer in the whole client area of the device window (scaled, linearly filtered, when the
// sizes differ) and swaps. Follows the window's size first (the child window is resized with it); a window destroyed
// under the device (by the window layer or by its host) makes this a no-op, never an X error that ends the process.
// The back buffer keeps its contents.
void present(Context* context);

// The back buffer as 0xAARRGGBB values, top row first, alpha forced to 0xFF, after every GL command issued so far
// has finished. `argb` gets width x height values of the back buffer.
void read_back(Context* context, std::vector<uint32_t>& argb);

// Waits until GL has finished the work issued so far.
void finish(Context* context);

// ---- Textures and buffers (gl_resources.cpp)

// An immutable texture of `levels` levels (the mip chain GL keeps), of a format with texel_size() != 0, contents
// undefined until uploaded. Forgets the backend's texture binding.
TextureId create_texture(Context* context, UINT width, UINT height, UINT levels, D3DFORMAT format);
// Writes a whole level from top-row-first texels of `format` (pitch width x texel size). Forgets the texture binding.
void upload_texture_level(Context* context, TextureId texture, UINT level, UINT width, UINT height, D3DFORMAT format,
                          const void* texels);
// Reads a whole level back into top-row-first texels of `format` (pitch width x texel size), as uploaded. Forgets the
// texture binding.
void read_texture_level(Context* context, TextureId texture, UINT level, UINT width, UINT height, D3DFORMAT format,
                        void* texels);
// Builds levels 1 and up from level 0.
void generate_mip_levels(Context* context, TextureId texture);

// A vertex buffer of `size` bytes holding `data`.
BufferId create_buffer(Context* context, const void* data, std::size_t size, bool dynamic);
// Brings a buffer up to `contents`, its whole new contents of `total` bytes, of which bytes [offset, offset + size)
// changed. `replace_store`: all of it goes to a fresh store, so that draws issued earlier keep reading the old one
// without a wait; otherwise only the changed bytes are written. Draws issued before read the old contents either way.
void update_buffer(Context* context, BufferId buffer, const void* contents, std::size_t total, std::size_t offset,
                   std::size_t size, bool replace_store, bool dynamic);

// Deletes objects (a resource released on the owner thread, or the front's deferred list of releases made on other
// threads), and forgets any binding of them.
void delete_objects(Context* context, const TextureId* textures, std::size_t texture_count, const BufferId* buffers,
                    std::size_t buffer_count);

// ---- Drawing (gl_draw.cpp, gl_state.cpp, ff_uniforms.cpp)

// What a draw reads besides its vertices.
struct DrawState
{
    const ShadowState* shadow;
    DirtyState* dirty; // lowered for every part the draw applied
    TextureId texture; // stage 0's; None: no texture (the fixed-function "no texture" road)
    Program* program;  // the current pass; null: the fixed-function program the shadow asks for
};

// Where stream 0's vertices are.
struct StreamSource
{
    BufferId buffer;
    std::size_t offset; // bytes
    UINT stride;        // bytes, not 0
    // When set, `buffer` holds each distinct vertex once and this index buffer (32-bit indices when `indices32`,
    // else 16-bit) one index per vertex of the stream as the caller numbers them: the draw reads indices
    // [start_vertex, start_vertex + vertex_count), so that a vertex repeated in a list is transformed once.
    BufferId indices = BufferId::None;
    bool indices32 = false;
};

// Draws `vertex_count` vertices from `start_vertex` of `source` as `type` (a point, line or triangle list, strip or
// fan) with everything the state says: program (generated fixed-function one or the pass), its uniforms, vertex
// format for `layout`, stage-0 texture, sampler 0, viewport and raster state. False (nothing drawn) when no
// fixed-function program can be generated or linked for the state (the driver's log is on stderr).
bool draw_stream(Context* context, const DrawState& state, const VertexLayout& layout, const StreamSource& source,
                 D3DPRIMITIVETYPE type, UINT start_vertex, UINT vertex_count);

// User geometry: `vertex_bytes` bytes of `vertices` (stride apart) are copied into the context's streaming buffer and
// drawn as `type`: `vertex_count` vertices, or that many 16-bit (32-bit with `indices32`) indices into them. Earlier
// draws keep their data. False as for draw_stream.
bool draw_user(Context* context, const DrawState& state, const VertexLayout& layout, const void* vertices,
               std::size_t vertex_bytes, UINT stride, D3DPRIMITIVETYPE type, UINT vertex_count, const void* indices,
               bool indices32);

// The screen-space path of draw_screen_triangles (device_bridge.h): `count` vertices (a multiple of 3) in back-buffer
// pixels, texel x vertex colour (vertex colour alone when `texture` is None), blended SRCALPHA/INVSRCALPHA, alpha 0
// dropped, no depth, no culling, clamped, point or linear filtering. Leaves GL differing from the shadow and from
// the backend's bindings: the front must then call forget_bindings and raise every dirty flag.
void draw_screen(Context* context, TextureId texture, const ScreenVertex* vertices, UINT count, bool linear_filter);

// ---- Shader programs (gl_programs.cpp)

// Compiles and links two GLSL texts. The vertex inputs are at the fixed locations of vertex_layout.h;
// `integer_blend_indices` says how BLENDINDICES is fed, and must agree with its input's type (unsigned when set). Null
// on failure, with the compile and link messages appended to *log (when not NULL); on success any warnings are
// appended.
Program* create_program(Context* context, const std::string& vertex_glsl, const std::string& fragment_glsl,
                        bool integer_blend_indices, std::string* log);
// Deletes the program's GL objects and frees it; a pass drawn with it is forgotten.
void delete_program(Context* context, Program* program);
// Frees the record of a program whose context is gone, without GL work. Any thread.
void forget_program(Program* program);

// Gives the program's uniform block at `binding` a uniform buffer of `size` zero bytes, bound at that binding
// whenever the program draws. False when the program has no active block at that binding or `size` is smaller than
// the block's data size; true again for a binding already given a buffer of that size.
bool attach_block(Context* context, Program* program, unsigned binding, std::size_t size);
// Uploads `size` bytes of the block's CPU copy, which start at `offset` in it, into the same place of the buffer of
// the block at `binding` (attach_block first).
void upload_block(Context* context, Program* program, unsigned binding, std::size_t offset, const void* bytes,
                  std::size_t size);

} // namespace platform::d3d9::backend
