// Draws: everything dirty in the shadow onto GL just before drawing, streamed user geometry, the screen-space path,
// Clear and read-back.
#include "common/assert.h"
#include "d3d9/gl/gl_check.h"
#include "d3d9/gl/gl_context.h"

#include <algorithm>
#include <string>

namespace platform::d3d9::backend
{
namespace
{

// The shadow's dirty parts, the program and its uniforms, the vertex format and stream 0 onto GL.
bool prepare_draw(Context& context, const DrawState& state, const VertexLayout& layout, GLuint buffer, GLintptr offset,
                  UINT stride)
{
    // Returns false only when no fixed-function program is to be had. State applied before that
    // stays in GL and in the cache, so the next call carries on from it.
    const ShadowState& shadow = *state.shadow;
    DirtyState& dirty = *state.dirty;
    if (dirty.viewport)
        apply_viewport(context, shadow, dirty);
    if (dirty.raster)
        apply_raster_state(shadow, dirty);
    if (dirty.sampler)
        apply_sampler_state(context, shadow, dirty);
    const GLuint texture = gl_name(state.texture);
    if (texture != context.bound_texture)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        context.bound_texture = texture;
    }
    bool integer_indices = true;
    if (state.program)
    {
        // bind_program has to come before the offset below, because glUniform2f writes to the
        // current program.
        bind_program(context, *state.program);
        if (state.program->pixel_offset >= 0)
        {
            // Set again only when the viewport moved it: the program keeps its value between draws.
            float offset_xy[2];
            pixel_offset(shadow.viewport, offset_xy);
            // The held pair starts at -1e30, which no real offset equals, so a program's first
            // draw sets the uniform.
            float* held = state.program->pixel_offset_value;
            if (offset_xy[0] != held[0] || offset_xy[1] != held[1])
            {
                glUniform2f(state.program->pixel_offset, offset_xy[0], offset_xy[1]);
                held[0] = offset_xy[0];
                held[1] = offset_xy[1];
            }
        }
        integer_indices = state.program->integer_blend_indices;
    }
    else
    {
        // With no effect program, the layout and whether a texture is set help to choose the
        // fixed-function one.
        FixedFunctionProgram* program =
            fixed_function_program(context, shadow, dirty, layout, state.texture != TextureId::None);
        if (!program)
            return false;
        if (context.bound_program != program->program)
        {
            glUseProgram(program->program);
            context.bound_program = program->program;
        }
        // Uniform values live in each GL program, so every program remembers the generation it
        // last received. One that sat idle while the shadow changed catches up here when it is
        // next chosen.
        if (program->uploaded_generation != dirty.uniforms)
            upload_fixed_function_uniforms(*program, shadow, dirty);
    }
    // The same FVF needs another attribute format when a program reads its blend indices as floats
    // instead of integers, so both values decide whether the format still fits.
    if (context.bound_fvf != layout.fvf || context.bound_integer_indices != integer_indices)
        apply_vertex_format(context, layout, integer_indices);
    if (context.bound_buffer != buffer || context.bound_offset != offset || context.bound_stride != stride)
    {
        glBindVertexBuffer(0, buffer, offset, (GLsizei)stride);
        context.bound_buffer = buffer;
        context.bound_offset = offset;
        context.bound_stride = stride;
    }
    return true;
}

// Appends `size` bytes to the streaming buffer; the offset they start at goes to `offset`.
GLuint stream_user_data(Context& context, const void* data, std::size_t size, GLintptr& offset)
{
    // Filling the store goes through the array-buffer point only. The vertex array's own binding
    // is made by prepare_draw from the name and offset returned here.
    glBindBuffer(GL_ARRAY_BUFFER, context.user_vbo);
    // Append into one streaming store; start a fresh one when it is full, so earlier draws keep their data.
    if (context.user_vbo_used + size > context.user_vbo_size)
    {
        // The store begins at 1 MiB and never shrinks; one larger request sets the new size. With
        // 1048320 bytes used of 1048576, a request for 300 does not fit and starts a fresh store
        // at offset 0.
        context.user_vbo_size = std::max<std::size_t>(size, std::max<std::size_t>(context.user_vbo_size, 1 << 20));
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)context.user_vbo_size, nullptr, GL_STREAM_DRAW);
        context.user_vbo_used = 0;
    }
    offset = (GLintptr)context.user_vbo_used;
    glBufferSubData(GL_ARRAY_BUFFER, offset, (GLsizeiptr)size, data);
    // Starts are kept on multiples of 256: 300 bytes advance the mark by 512. The mark may pass
    // the end of the store, which makes the next append start a fresh one.
    context.user_vbo_used += (size + 255) & ~(std::size_t)255;
    return context.user_vbo;
}

} // namespace

// For an indexed draw, start_vertex is the first index and vertex_count the number of indices.
// Starting at index 6 gives byte offset 12 with 16-bit indices and 24 with 32-bit ones.
bool draw_stream(Context* context, const DrawState& state, const VertexLayout& layout, const StreamSource& source,
                 D3DPRIMITIVETYPE type, UINT start_vertex, UINT vertex_count)
{
    PLATFORM_ASSERT(source.buffer != BufferId::None && source.stride != 0);
    if (!prepare_draw(*context, state, layout, gl_name(source.buffer), (GLintptr)source.offset, source.stride))
        return false;
    if (source.indices != BufferId::None)
    {
        // The element binding belongs to the one vertex array, which draw_user also binds its indices to.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_name(source.indices));
        const std::size_t size = source.indices32 ? 4 : 2;
        glDrawElements(primitive_mode(type), (GLsizei)vertex_count,
                       source.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>((std::size_t)start_vertex * size));
    }
    else
        glDrawArrays(primitive_mode(type), (GLint)start_vertex, (GLsizei)vertex_count);
    PLATFORM_GL_CHECK("draw_stream");
    return true;
}

bool draw_user(Context* context, const DrawState& state, const VertexLayout& layout, const void* vertices,
               std::size_t vertex_bytes, UINT stride, D3DPRIMITIVETYPE type, UINT vertex_count, const void* indices,
               bool indices32)
{
    GLintptr offset = 0;
    // The data is streamed first because prepare_draw needs the offset at which it landed.
    GLuint buffer = stream_user_data(*context, vertices, vertex_bytes, offset);
    if (!prepare_draw(*context, state, layout, buffer, offset, stride))
        return false;
    const GLenum mode = primitive_mode(type);
    if (indices)
    {
        // Indices replace the whole index store at each call, so they are read from its start: six
        // 16-bit ones make a store of 12 bytes.
        const std::size_t bytes = (std::size_t)vertex_count * (indices32 ? 4 : 2);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, context->user_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)bytes, indices, GL_STREAM_DRAW);
        glDrawElements(mode, (GLsizei)vertex_count, indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
    else
    {
        // The first vertex is 0 because the vertex buffer binding already carries the streamed
        // offset.
        glDrawArrays(mode, 0, (GLsizei)vertex_count);
    }
    PLATFORM_GL_CHECK("draw_user");
    return true;
}

GLuint link_screen_program(GLint* size_location, GLint* textured_location)
{
    const std::string at = "layout(location = ";
    // The attribute locations are written into the text from the same location() that draw_screen
    // uses, so the two cannot drift apart. On an 800 by 600 target, position (0, 0) becomes (-1,
    // 1) and (400, 300) becomes (0, 0).
    const std::string vertex = "#version 330 core\n" + at + std::to_string(location(Attribute::Position)) +
                               ") in vec2 a_position;\n" + at + std::to_string(location(Attribute::Color0)) +
                               ") in vec4 a_colour;\n" + at + std::to_string(location(Attribute::Texcoord0)) +
                               ") in vec2 a_tex;\n" + R"(uniform vec2 u_size;
out vec4 v_colour;
out vec2 v_tex;
void main()
{
    // Pixel coordinates, origin top-left: texel (i, j) of a quad placed at (x, y) covers pixel (x + i, y + j).
    gl_Position = vec4(a_position.x * 2.0 / u_size.x - 1.0, 1.0 - a_position.y * 2.0 / u_size.y, 0.0, 1.0);
    v_colour = a_colour;
    v_tex = a_tex;
}
)";
    // A pixel whose alpha rounds to 0 of 255 is dropped: 0.001 gives floor(0.755) = 0 and goes,
    // 0.002 gives floor(1.01) = 1 and stays.
    const char* fragment = R"(#version 330 core
in vec4 v_colour;
in vec2 v_tex;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_colour;
void main()
{
    vec4 c = u_textured != 0 ? texture(u_texture, v_tex) * v_colour : v_colour;
    if (floor(c.a * 255.0 + 0.5) <= 0.0) discard;
    o_colour = c;
}
)";
    GLuint program = link_program(vertex, fragment, "screen-space");
    if (!program)
        return 0;
    *size_location = glGetUniformLocation(program, "u_size");
    *textured_location = glGetUniformLocation(program, "u_textured");
    // The sampler uniform can be set only while the program is current. Unit 0 is where
    // create_back_buffer binds the sampler object, and the value lasts as long as the program.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glUseProgram(0);
    return program;
}

// Sets GL directly, past the shadow and the binding cache. Before the next prepare_draw,
// forget_bindings must run and the viewport and raster state must be marked dirty, or that draw
// would trust stale values.
void draw_screen(Context* context, TextureId texture, const ScreenVertex* vertices, UINT count, bool linear_filter)
{
    Context& c = *context;
    glViewport(0, 0, (GLsizei)c.bb_width, (GLsizei)c.bb_height);
    glDepthRange(0.0, 1.0);
    // Turning the depth test off also stops depth writes, so the quads leave the depth buffer as
    // it was.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(c.screen_program);
    glUniform2f(c.screen_size_location, (float)c.bb_width, (float)c.bb_height);
    glUniform1i(c.screen_textured_location, texture != TextureId::None ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, gl_name(texture));
    // Clamping keeps linear filtering at a quad's border from mixing in texels of the opposite
    // edge.
    glSamplerParameteri(c.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(c.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(c.sampler, GL_TEXTURE_MAG_FILTER, linear_filter ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(c.sampler, GL_TEXTURE_MIN_FILTER, linear_filter ? GL_LINEAR : GL_NEAREST);
    glSamplerParameterf(c.sampler, GL_TEXTURE_MIN_LOD, 0.0f);
    // The shared sampler object no longer matches sampler_parameters.
    c.sampler_known = false;
    GLintptr offset = 0;
    GLuint buffer = stream_user_data(c, vertices, sizeof(ScreenVertex) * count, offset);
    // Arrays left enabled by the last vertex format would otherwise read from a buffer laid out as
    // ScreenVertex.
    for (GLuint index = 0; index < kAttributeCount; ++index)
        glDisableVertexAttribArray(index);
    const auto attribute = [](Attribute a, GLint size, GLenum type, GLboolean normalised, GLuint at) {
        glVertexAttribFormat(location(a), size, type, normalised, at);
        glVertexAttribBinding(location(a), 0);
        glEnableVertexAttribArray(location(a));
    };
    attribute(Attribute::Position, 2, GL_FLOAT, GL_FALSE, offsetof(ScreenVertex, x));
    // GL_BGRA as the size means four components stored B, G, R, A, the memory order of a D3DCOLOR;
    // GL accepts it only with normalised data.
    attribute(Attribute::Color0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ScreenVertex, colour));
    attribute(Attribute::Texcoord0, 2, GL_FLOAT, GL_FALSE, offsetof(ScreenVertex, u));
    glBindVertexBuffer(0, buffer, offset, sizeof(ScreenVertex));
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
    PLATFORM_GL_CHECK("draw_screen");
}

// Clears only inside the given rectangles, so a count of 0 clears nothing and a full clear needs a
// rectangle of the whole back buffer.
void clear(Context* context, const ClearValues& values, const PixelRect* rects, std::size_t count, DirtyState& dirty)
{
    GLbitfield mask = 0;
    if (values.colour)
    {
        float c[4];
        colour_to_floats(values.colour_value, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, so each buffer to be cleared has its mask opened first.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (values.depth)
    {
        glClearDepth(values.depth_value);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (values.stencil)
    {
        glClearStencil((GLint)values.stencil_value);
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glEnable(GL_SCISSOR_TEST);
    for (std::size_t i = 0; i < count; ++i)
    {
        // With a back buffer 600 high, a rectangle from y1 = 100 to y2 = 150 gets its scissor
        // origin at 450 and a height of 50.
        const PixelRect& r = rects[i];
        // GL's rows count from the bottom of the unflipped back buffer.
        glScissor(r.x1, (GLint)context->bb_height - r.y2, r.x2 - r.x1, r.y2 - r.y1);
        glClear(mask);
    }
    // Left on, the scissor would also cut later draws and the blits in present.
    glDisable(GL_SCISSOR_TEST);
    // The masks opened above may differ from the shadow's; the flag makes the next prepare_draw
    // apply the raster state again.
    dirty.raster = true;
    PLATFORM_GL_CHECK("clear");
}

void read_back(Context* context, std::vector<uint32_t>& argb)
{
    const UINT width = context->bb_width, height = context->bb_height;
    glFinish();
    // When drawing goes straight into the window, fbo is 0 and this reads the window's own back
    // buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<uint32_t> rows((size_t)width * height);
    // This format and type pack each pixel as 0xAARRGGBB in a uint32_t. Alpha is then forced to
    // 255 in the copy below, which also turns the rows over: with a height of 600, output row 0
    // comes from row 599.
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    PLATFORM_GL_CHECK("read_back");
    argb.resize(rows.size());
    // GL's row 0 is the bottom of the screen; callers get the top row first.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            argb[(size_t)y * width + x] = rows[(size_t)(height - 1 - y) * width + x] | 0xFF000000u;
}

// Blocks until GL has completed all earlier commands of the context current on this thread; the
// argument is not used.
void finish(Context*)
{
    glFinish();
}

// Makes the next prepare_draw bind everything anew. The stride and the integer-index flag can
// stay, since each is compared together with a field reset here. A reset bound_program also makes
// bind_program put the uniform blocks back on their binding points.
void forget_bindings(Context* context)
{
    context->bound_program = kNothingBound;
    context->bound_fvf = kNothingBound;
    context->bound_buffer = kNothingBound;
    context->bound_offset = -1;
    context->bound_texture = kNothingBound;
    context->sampler_known = false;
}

} // namespace platform::d3d9::backend
