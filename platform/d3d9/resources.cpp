#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "d3d9/device.h"

namespace platform::d3d9 {

UINT texel_size(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
        return 2;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Texture

HRESULT Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** out)
{
    UINT full_chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full_chain;
    Texture* texture = new (std::nothrow) Texture(device);
    if (!texture)
        return E_OUTOFMEMORY;
    texture->width_ = width;
    texture->height_ = height;
    texture->usage_ = usage;
    texture->format_ = format;
    texture->pool_ = pool;
    // An automatically generated chain shows one level to the caller; GL holds them all.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
    {
        texture->level_count_ = 1;
        texture->gl_levels_ = (levels == 0 || levels > 1) ? full_chain : 1;
    }
    else
    {
        texture->level_count_ = (levels == 0 || levels > full_chain) ? full_chain : levels;
        texture->gl_levels_ = texture->level_count_;
    }
    try
    {
        texture->levels_.resize(texture->level_count_);
        for (UINT i = 0; i < texture->level_count_; ++i)
            texture->levels_[i].assign((size_t)texture->width(i) * texture->height(i) * texel_size(format), 0);
        texture->lock_flags_.assign(texture->level_count_, 0);
        texture->locked_.assign(texture->level_count_, false);
    }
    catch (const std::bad_alloc&)
    {
        delete texture;
        return E_OUTOFMEMORY;
    }
    device->add_internal_ref();
    if (device->gl_usable())
    {
        GLenum internal = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? GL_RGBA8
                          : format == D3DFMT_R5G6B5                               ? GL_RGB565
                                                                                   : GL_RGB5_A1;
        glGenTextures(1, &texture->name_);
        glBindTexture(GL_TEXTURE_2D, texture->name_);
        // Immutable storage with exactly the level count, so that a sampler asking for mip maps never meets an
        // incomplete texture.
        glTexStorage2D(GL_TEXTURE_2D, (GLsizei)texture->gl_levels_, internal, (GLsizei)width, (GLsizei)height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)texture->gl_levels_ - 1);
        if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // The zero-filled levels go up at the first use, with whatever was written into them by then.
        texture->dirty_levels_ = texture->level_count_ >= 32 ? ~0u : (1u << texture->level_count_) - 1;
        device->invalidate_gl_state();
    }
    *out = texture;
    return D3D_OK;
}

Texture::~Texture() = default;

UINT Texture::width(UINT level) const
{
    return std::max(1u, width_ >> level);
}

UINT Texture::height(UINT level) const
{
    return std::max(1u, height_ >> level);
}

HRESULT Texture::QueryInterface(REFIID, void** ppvObj)
{
    if (ppvObj)
        *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG Texture::AddRef()
{
    return ++refs_;
}

ULONG Texture::Release()
{
    ULONG left = --refs_;
    if (left == 0)
    {
        if (name_)
        {
            if (device_->gl_usable())
                glDeleteTextures(1, &name_);
            else if (device_->attached())
                device_->defer_delete_texture(name_);
        }
        Device* device = device_;
        delete this;
        device->release_internal_ref();
    }
    return left;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

DWORD Texture::SetPriority(DWORD PriorityNew)
{
    DWORD old = priority_;
    priority_ = PriorityNew;
    return old;
}

DWORD Texture::SetLOD(DWORD LODNew)
{
    DWORD old = lod_;
    lod_ = std::min<DWORD>(LODNew, level_count_ - 1);
    return old;
}

DWORD Texture::GetLevelCount()
{
    return level_count_;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    if (FilterType == D3DTEXF_NONE)
        return D3DERR_INVALIDCALL;
    autogen_filter_ = FilterType;
    return D3D_OK;
}

void Texture::GenerateMipSubLevels()
{
    if ((usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
    {
        mips_stale_ = true;
        flush();
    }
}

GLuint Texture::gl_name()
{
    flush();
    return name_;
}

void Texture::flush()
{
    if (!name_ || !device_->gl_usable() || (!dirty_levels_ && !mips_stale_))
        return;
    for (UINT level = 0; level < level_count_ && level < 32; ++level)
        if (dirty_levels_ & (1u << level))
            upload(level);
    dirty_levels_ = 0;
    if (mips_stale_ && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
    {
        glBindTexture(GL_TEXTURE_2D, name_);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    mips_stale_ = false;
    device_->invalidate_gl_state();
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (!pDesc || Level >= level_count_)
        return D3DERR_INVALIDCALL;
    pDesc->Format = format_;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = usage_;
    pDesc->Pool = pool_;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = width(Level);
    pDesc->Height = height(Level);
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (!pLockedRect || Level >= level_count_ || locked_[Level])
        return D3DERR_INVALIDCALL;
    UINT pitch = width(Level) * texel_size(format_);
    size_t offset = 0;
    if (pRect)
    {
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > (LONG)width(Level) ||
            pRect->bottom > (LONG)height(Level) || pRect->left >= pRect->right || pRect->top >= pRect->bottom)
            return D3DERR_INVALIDCALL;
        offset = (size_t)pRect->top * pitch + (size_t)pRect->left * texel_size(format_);
    }
    pLockedRect->Pitch = (INT)pitch;
    pLockedRect->pBits = levels_[Level].data() + offset;
    locked_[Level] = true;
    lock_flags_[Level] = Flags;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (Level >= level_count_ || !locked_[Level])
        return D3DERR_INVALIDCALL;
    locked_[Level] = false;
    if (!(lock_flags_[Level] & D3DLOCK_READONLY) && Level < 32)
    {
        dirty_levels_ |= 1u << Level;
        if (Level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
            mips_stale_ = true;
    }
    return D3D_OK;
}

void Texture::upload(UINT level)
{
    if (!name_ || !device_->gl_usable())
        return;
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Memory order of A8R8G8B8 is B, G, R, A; rows go up top row first and texture coordinates stay as given, so
    // v = 0 is memory row 0 in both APIs.
    GLenum type = texel_size(format_) == 4      ? GL_UNSIGNED_INT_8_8_8_8_REV
                  : format_ == D3DFMT_R5G6B5     ? GL_UNSIGNED_SHORT_5_6_5
                                                 : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    GLenum layout = format_ == D3DFMT_R5G6B5 ? GL_RGB : GL_BGRA;
    glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)width(level), (GLsizei)height(level), layout, type,
                    levels_[level].data());
}

// ---------------------------------------------------------------------------------------------------------------
// VertexBuffer

HRESULT VertexBuffer::create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** out)
{
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer(device);
    if (!buffer)
        return E_OUTOFMEMORY;
    try
    {
        buffer->data_.assign(length, 0);
    }
    catch (const std::bad_alloc&)
    {
        delete buffer;
        return E_OUTOFMEMORY;
    }
    buffer->usage_ = usage;
    buffer->fvf_ = fvf;
    buffer->pool_ = pool;
    device->add_internal_ref();
    if (device->gl_usable())
    {
        glGenBuffers(1, &buffer->name_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer->name_);
        glBufferData(GL_ARRAY_BUFFER, length, buffer->data_.data(),
                     (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    *out = buffer;
    return D3D_OK;
}

VertexBuffer::~VertexBuffer() = default;

HRESULT VertexBuffer::QueryInterface(REFIID, void** ppvObj)
{
    if (ppvObj)
        *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG VertexBuffer::AddRef()
{
    return ++refs_;
}

ULONG VertexBuffer::Release()
{
    ULONG left = --refs_;
    if (left == 0)
    {
        if (name_)
        {
            if (device_->gl_usable())
                glDeleteBuffers(1, &name_);
            else if (device_->attached())
                device_->defer_delete_buffer(name_);
        }
        Device* device = device_;
        delete this;
        device->release_internal_ref();
    }
    return left;
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

DWORD VertexBuffer::SetPriority(DWORD PriorityNew)
{
    DWORD old = priority_;
    priority_ = PriorityNew;
    return old;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    if (!ppbData)
        return D3DERR_INVALIDCALL;
    *ppbData = nullptr;
    if (locked_ || OffsetToLock > data_.size())
        return D3DERR_INVALIDCALL;
    UINT size = SizeToLock == 0 ? (UINT)data_.size() - OffsetToLock : SizeToLock;
    if ((size_t)OffsetToLock + size > data_.size())
        return D3DERR_INVALIDCALL;
    // DISCARD keeps the contents: callers that rewrite only some fields of some vertices rely on it.
    locked_ = true;
    lock_offset_ = OffsetToLock;
    lock_size_ = size;
    lock_flags_ = Flags;
    *ppbData = data_.data() + OffsetToLock;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    if ((lock_flags_ & D3DLOCK_READONLY) || !name_ || !device_->gl_usable())
        return D3D_OK;
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    if ((lock_flags_ & D3DLOCK_DISCARD) || lock_size_ == data_.size())
    {
        // A fresh store lets the driver keep earlier draws reading the old contents without waiting for them.
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)data_.size(), data_.data(),
                     (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    else if (lock_size_ > 0)
    {
        glBufferSubData(GL_ARRAY_BUFFER, lock_offset_, lock_size_, data_.data() + lock_offset_);
    }
    // The array-buffer binding point is not part of the vertex-array state, so nothing the device caches moved.
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = usage_;
    pDesc->Pool = pool_;
    pDesc->Size = (UINT)data_.size();
    pDesc->FVF = fvf_;
    return D3D_OK;
}

} // namespace platform::d3d9
