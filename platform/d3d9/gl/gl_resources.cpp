// Texture and buffer objects of a context: immutable texture storage, uploads, buffer stores.
#include "d3d9/gl/gl_check.h"
#include "d3d9/gl/gl_context.h"

namespace platform::d3d9::backend
{
namespace
{

bool four_bytes(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

} // namespace

TextureId create_texture(Context* context, UINT width, UINT height, UINT levels, D3DFORMAT format)
{
    const GLenum internal = four_bytes(format) ? GL_RGBA8 : format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGB5_A1;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    context->bound_texture = kNothingBound;
    // Immutable storage with exactly the level count, so that a sampler asking for mip maps never meets an
    // incomplete texture.
    glTexStorage2D(GL_TEXTURE_2D, (GLsizei)levels, internal, (GLsizei)width, (GLsizei)height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    PLATFORM_GL_CHECK("create_texture");
    return static_cast<TextureId>(name);
}

void upload_texture_level(Context* context, TextureId texture, UINT level, UINT width, UINT height, D3DFORMAT format,
                          const void* texels)
{
    glBindTexture(GL_TEXTURE_2D, gl_name(texture));
    context->bound_texture = kNothingBound;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Memory order of A8R8G8B8 is B, G, R, A; rows go up top row first and texture coordinates stay as given, so
    // v = 0 is memory row 0 in both APIs.
    const GLenum type = four_bytes(format)        ? GL_UNSIGNED_INT_8_8_8_8_REV
                        : format == D3DFMT_R5G6B5 ? GL_UNSIGNED_SHORT_5_6_5
                                                  : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    const GLenum layout = format == D3DFMT_R5G6B5 ? GL_RGB : GL_BGRA;
    glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)width, (GLsizei)height, layout, type, texels);
    PLATFORM_GL_CHECK("upload_texture_level");
}

void read_texture_level(Context* context, TextureId texture, UINT level, UINT width, UINT height, D3DFORMAT format,
                        void* texels)
{
    glBindTexture(GL_TEXTURE_2D, gl_name(texture));
    context->bound_texture = kNothingBound;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const GLenum type = four_bytes(format)        ? GL_UNSIGNED_INT_8_8_8_8_REV
                        : format == D3DFMT_R5G6B5 ? GL_UNSIGNED_SHORT_5_6_5
                                                  : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    const GLenum layout = format == D3DFMT_R5G6B5 ? GL_RGB : GL_BGRA;
    (void)width;
    (void)height;
    glGetTexImage(GL_TEXTURE_2D, (GLint)level, layout, type, texels);
    PLATFORM_GL_CHECK("read_texture_level");
}

void generate_mip_levels(Context* context, TextureId texture)
{
    glBindTexture(GL_TEXTURE_2D, gl_name(texture));
    context->bound_texture = kNothingBound;
    glGenerateMipmap(GL_TEXTURE_2D);
    PLATFORM_GL_CHECK("generate_mip_levels");
}

BufferId create_buffer(Context*, const void* data, std::size_t size, bool dynamic)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    // The array-buffer binding point is not part of the vertex-array state: nothing the backend caches moves.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)size, data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    PLATFORM_GL_CHECK("create_buffer");
    return static_cast<BufferId>(name);
}

void update_buffer(Context*, BufferId buffer, const void* contents, std::size_t total, std::size_t offset,
                   std::size_t size, bool replace_store, bool dynamic)
{
    glBindBuffer(GL_ARRAY_BUFFER, gl_name(buffer));
    if (replace_store)
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)total, contents, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    else
        glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)offset, (GLsizeiptr)size,
                        static_cast<const unsigned char*>(contents) + offset);
    PLATFORM_GL_CHECK("update_buffer");
}

void delete_objects(Context* context, const TextureId* textures, std::size_t texture_count, const BufferId* buffers,
                    std::size_t buffer_count)
{
    // A deleted name may come back from the next glGen*: forget every binding it might still be cached as.
    if (texture_count)
    {
        std::vector<GLuint> names(texture_count);
        for (std::size_t i = 0; i < texture_count; ++i)
            names[i] = gl_name(textures[i]);
        glDeleteTextures((GLsizei)names.size(), names.data());
        context->bound_texture = kNothingBound;
    }
    if (buffer_count)
    {
        std::vector<GLuint> names(buffer_count);
        for (std::size_t i = 0; i < buffer_count; ++i)
            names[i] = gl_name(buffers[i]);
        glDeleteBuffers((GLsizei)names.size(), names.data());
        context->bound_buffer = kNothingBound;
    }
    PLATFORM_GL_CHECK("delete_objects");
}

DWORD max_texture_size(const Context* context)
{
    return context->max_texture_size;
}

} // namespace platform::d3d9::backend
