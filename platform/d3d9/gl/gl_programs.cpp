// The effect framework's programs: compiled and linked from GLSL texts, their uniform blocks in uniform buffers.
#include "common/assert.h"
#include "d3d9/gl/gl_check.h"
#include "d3d9/gl/gl_context.h"

#include <algorithm>
#include <new>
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

void upload_block(Context* context, Program* program, unsigned binding, const void* bytes, std::size_t size)
{
    (void)context;
    for (const Program::Block& block : program->blocks)
    {
        if (block.binding != binding)
            continue;
        // The generic binding point only: the indexed ones belong to whichever program draws.
        glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, (GLsizeiptr)std::min(size, block.size), bytes);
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
