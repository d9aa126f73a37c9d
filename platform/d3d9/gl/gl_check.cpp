// The debug builds' GL error report.
#include "d3d9/gl/gl_check.h"

#include "d3d9/gl/gl.h"

#include <cstdio>

namespace platform::d3d9::gl
{
namespace
{

const char* error_name(GLenum error)
{
    switch (error)
    {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    default:
        return "an unknown error";
    }
}

} // namespace

int report_gl_errors(const char* entry, const char* file, int line)
{
    int count = 0;
    // A lost context keeps answering GL_CONTEXT_LOST; the bound keeps this from spinning on it.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < 16; error = glGetError(), ++count)
        std::fprintf(stderr, "d3d9: GL error 0x%04x (%s) in %s (%s:%d)\n", error, error_name(error), entry, file, line);
    return count;
}

} // namespace platform::d3d9::gl
