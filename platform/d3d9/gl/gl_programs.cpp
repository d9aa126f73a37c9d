// The effect framework's programs: compiled and linked from GLSL texts, their uniform blocks in uniform buffers.
#include "common/assert.h"
#include "d3d9/gl/gl_check.h"
#include "d3d9/gl/gl_context.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace platform::d3d9::backend
{
namespace
{

// The active uniform block whose binding is `binding`, or GL_INVALID_INDEX.
GLuint block_at(GLuint program, unsigned binding)
{
    GLint blocks = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i)
    {
        GLint at = -1;
        glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_BINDING, &at);
        if (at == (GLint)binding)
            return (GLuint)i;
    }
    return GL_INVALID_INDEX;
}

// GL leaves an integer input undefined unless its attribute is specified with the same signedness: the UBYTE4
// bytes of a skin vertex (glVertexAttribIFormat with GL_UNSIGNED_BYTE) can feed only uint and uvecN, and a float
// input must not be fed integers. Empty when the BLENDINDICES input agrees with `integer_blend_indices` (or the
// program reads none), else why not.
std::string blend_indices_mismatch(GLuint program, bool integer_blend_indices)
{
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    std::vector<GLchar> name((std::size_t)std::max(longest, 1) + 1, 0);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, (GLuint)i, (GLsizei)name.size(), nullptr, &size, &type, name.data());
        if (glGetAttribLocation(program, name.data()) != (GLint)location(Attribute::BlendIndices))
            continue;
        const bool is_signed = type == GL_INT || type == GL_INT_VEC2 || type == GL_INT_VEC3 || type == GL_INT_VEC4;
        const bool is_unsigned = type == GL_UNSIGNED_INT || type == GL_UNSIGNED_INT_VEC2 ||
                                 type == GL_UNSIGNED_INT_VEC3 || type == GL_UNSIGNED_INT_VEC4;
        const std::string input = std::string("the BLENDINDICES input ") + name.data() + " (location " +
                                  std::to_string(location(Attribute::BlendIndices)) + ")";
        if (integer_blend_indices && is_signed)
            return input + " is a signed integer: the vertex's unsigned bytes feed only uint or uvecN\n";
        if (integer_blend_indices && !is_unsigned)
            return input + " is not an integer, yet the program was made for integer blend indices\n";
        if (!integer_blend_indices && (is_signed || is_unsigned))
            return input + " is an integer, yet the program was made for float blend indices\n";
        return std::string();
    }
    return std::string();
}

} // namespace

Program* create_program(Context* context, const std::string& vertex_glsl, const std::string& fragment_glsl,
                        bool integer_blend_indices, std::string* log)
{
    (void)context;
    const GLuint program = build_program(vertex_glsl, fragment_glsl, log);
    if (!program)
    {
        PLATFORM_GL_CHECK("create_program");
        return nullptr;
    }
    const std::string mismatch = blend_indices_mismatch(program, integer_blend_indices);
    if (!mismatch.empty())
    {
        glDeleteProgram(program);
        if (log)
            *log += mismatch;
        PLATFORM_GL_CHECK("create_program");
        return nullptr;
    }
    auto* record = new (std::nothrow) Program;
    if (!record)
    {
        glDeleteProgram(program);
        if (log)
            *log += "no memory for the program's record\n";
        return nullptr;
    }
    record->program = program;
    record->integer_blend_indices = integer_blend_indices;
    record->pixel_offset = glGetUniformLocation(program, "u_pixel_offset");
    PLATFORM_GL_CHECK("create_program");
    return record;
}

void delete_program(Context* context, Program* program)
{
    for (const Program::Block& block : program->blocks)
        glDeleteBuffers(1, &block.buffer);
    glDeleteProgram(program->program);
    if (context->bound_program == program->program)
        context->bound_program = kNothingBound;
    PLATFORM_GL_CHECK("delete_program");
    delete program;
}

void forget_program(Program* program)
{
    delete program;
}

bool attach_block(Context* context, Program* program, unsigned binding, std::size_t size)
{
    (void)context;
    for (const Program::Block& block : program->blocks)
        if (block.binding == binding)
            return block.size == size;
    const GLuint index = block_at(program->program, binding);
    if (index == GL_INVALID_INDEX)
        return false;
    GLint data_size = 0;
    glGetActiveUniformBlockiv(program->program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &data_size);
    if (size < (std::size_t)data_size)
        return false;
    Program::Block block{binding, 0, size};
    glGenBuffers(1, &block.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
    const std::vector<unsigned char> zeros(size, 0);
    glBufferData(GL_UNIFORM_BUFFER, (GLsizeiptr)size, zeros.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    program->blocks.push_back(block);
    // Not yet on its binding point, should the program be current already.
    program->blocks_bound = false;
    PLATFORM_GL_CHECK("attach_block");
    return true;
}

void upload_block(Context* context, Program* program, unsigned binding, std::size_t offset, const void* bytes,
                  std::size_t size)
{
    (void)context;
    for (const Program::Block& block : program->blocks)
    {
        if (block.binding != binding)
            continue;
        if (offset >= block.size)
            return;
        // The generic binding point only: the indexed ones belong to whichever program draws.
        glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
        glBufferSubData(GL_UNIFORM_BUFFER, (GLintptr)offset, (GLsizeiptr)std::min(size, block.size - offset), bytes);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        PLATFORM_GL_CHECK("upload_block");
        return;
    }
}

void bind_program(Context& context, Program& program)
{
    PLATFORM_ASSERT(program.program != 0);
    if (context.bound_program == program.program && program.blocks_bound)
        return;
    glUseProgram(program.program);
    context.bound_program = program.program;
    // Other programs may have used these binding points since.
    for (const Program::Block& block : program.blocks)
        glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, block.buffer);
    program.blocks_bound = true;
}

} // namespace platform::d3d9::backend
