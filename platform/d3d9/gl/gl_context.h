// The GL backend's records behind backend.h's opaque types, and what its files share: one context's X window, GL
// objects and the cache of what GL currently holds.
#pragma once

#include "d3d9/backend.h"
#include "d3d9/gl/ff_program.h"
#include "d3d9/gl/gl.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <X11/Xlib.h>

namespace platform::d3d9::backend
{

// "Nothing bound", for every cached binding: no GL name, FVF or offset ever takes this value.
constexpr GLuint kNothingBound = 0xFFFFFFFFu;

// The parameters the sampler object holds, as last set through apply_sampler_state.
struct SamplerParameters
{
    GLint wrap_s, wrap_t, wrap_r, mag_filter, min_filter;
    float border[4];
    float lod_bias, min_lod;
};

// What the probe found on the Direct3D object's connection, which is closed again right after it.
struct Adapter
{
    UINT width = 0, height = 0; // the default screen's
    DWORD max_texture_size = 2048;
};

struct Program
{
    GLuint program = 0;
    bool integer_blend_indices = true;
    GLint pixel_offset = -1; // u_pixel_offset in the vertex stage's default block, -1 when not declared
    float pixel_offset_value[2] = {-1e30f, -1e30f}; // what u_pixel_offset holds (a program keeps its uniforms)
    struct Block
    {
        unsigned binding;
        GLuint buffer;
        std::size_t size;
    };
    std::vector<Block> blocks;
    bool blocks_bound = false; // every block's buffer is on its binding point now
};

struct Context
{
    // X: the device's connection, the device window and our child window in it.
    Display* display = nullptr;
    Window parent = 0;
    Window child = 0;
    Colormap colormap = 0;
    GLXContext glx = nullptr;
    bool window_alive = false;
    // Inside a window another client may destroy at any moment (a host's), GL never draws into the window: the
    // driver asks a window's size afresh after each swap, and from a destroyed one it gets none, and goes on with
    // garbage. The context is then current on a window of our own that is never mapped, and Present copies the
    // picture into the child window with XPutImage, whose failure on a vanished window is only an X error.
    bool copy_present = false;
    Window own_drawable = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    GLuint present_fbo = 0, present_rb = 0;
    int present_width = 0, present_height = 0;
    std::vector<uint32_t> present_pixels;
    // Cleared by the window layer when the device window is destroyed; shared, since the listener may outlive us.
    std::shared_ptr<std::atomic<bool>> window_alive_flag = std::make_shared<std::atomic<bool>>(true);
    int window_width = 0, window_height = 0;

    // Drawing straight into the child window's own back buffer (depth included), so that Present only swaps: a
    // device whose back buffer has the window's size. Otherwise, and from the moment the window changes size or
    // goes, the back buffer is the frame buffer `fbo`, blitted into the window at each Present.
    bool direct = false;
    int window_depth_bits = 0; // of the window's configuration

    // GL objects and limits, fixed once made.
    bool clip_control = false;
    DWORD max_texture_size = 2048;
    UINT bb_width = 0, bb_height = 0;
    GLuint fbo = 0, colour_rb = 0, depth_rb = 0;
    GLuint vao = 0, sampler = 0;
    GLuint user_vbo = 0, user_ibo = 0;
    std::size_t user_vbo_size = 0, user_vbo_used = 0;
    GLuint screen_program = 0;
    GLint screen_size_location = -1, screen_textured_location = -1;
    FixedFunctionCache ff_cache;

    // What GL currently holds.
    GLuint bound_program = kNothingBound;
    DWORD bound_fvf = kNothingBound;
    bool bound_integer_indices = true;
    GLuint bound_buffer = kNothingBound;
    GLintptr bound_offset = -1;
    UINT bound_stride = 0;
    GLuint bound_texture = kNothingBound;
    // The sampler object's parameters, unless something else has set them since (sampler_known false).
    SamplerParameters sampler_parameters{};
    bool sampler_known = false;
    // The fixed-function program last chosen, and what it was chosen for.
    FixedFunctionProgram* current_ff = nullptr;
    DWORD key_fvf = kNothingBound;
    bool key_texture = false;
};

inline GLuint gl_name(TextureId texture)
{
    return static_cast<GLuint>(texture);
}

inline GLuint gl_name(BufferId buffer)
{
    return static_cast<GLuint>(buffer);
}

// Decodes a D3DCOLOR into floats (R, G, B, A) / 255.
inline void colour_to_floats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// gl_state.cpp: the shadow's parts onto GL, each lowering its dirty flag.
void apply_viewport(Context& context, const ShadowState& shadow, DirtyState& dirty);
void apply_raster_state(const ShadowState& shadow, DirtyState& dirty);
void apply_sampler_state(Context& context, const ShadowState& shadow, DirtyState& dirty);
void apply_vertex_format(Context& context, const VertexLayout& layout, bool integer_indices);
GLenum primitive_mode(D3DPRIMITIVETYPE type);

// ff_uniforms.cpp: the fixed-function program for the shadow and a layout, and its uniforms.
FixedFunctionProgram* fixed_function_program(Context& context, const ShadowState& shadow, DirtyState& dirty,
                                             const VertexLayout& layout, bool textured);
void upload_fixed_function_uniforms(FixedFunctionProgram& program, const ShadowState& shadow, const DirtyState& dirty);
// Half a pixel right and (almost) half a pixel down, in clip units of the viewport, for every vertex program.
void pixel_offset(const D3DVIEWPORT9& viewport, float out[2]);

// gl_programs.cpp: makes `program` current with its blocks on their binding points.
void bind_program(Context& context, Program& program);

// gl_draw.cpp: the screen-space program, its u_size and u_textured locations; 0 when GL refuses it.
GLuint link_screen_program(GLint* size_location, GLint* textured_location);

} // namespace platform::d3d9::backend
