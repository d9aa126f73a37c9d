// Textures and vertex buffers of the device: their CPU copies, locks and descriptions; GL objects through the backend.
#include "d3d9/resources.h"

#include "d3d9/device.h"
#include "d3d9/refuse.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace platform::d3d9
{

// Keeps CPU copies of texture levels and vertex buffers, hands out pointers into them on lock, and
// carries the changes to GL. Unlocking a texture only marks the level; flush uploads marked levels
// when gpu_texture is called, and a large level then gives up its CPU copy until restore reads it
// back. A vertex buffer uploads at Unlock, and list_source may build an indexed form of it, which
// the next writing lock discards. GL is touched only while the device's gl_usable holds; a
// destructor that finds it false leaves the object to defer_delete if the device is still
// attached.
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
    // A size of 0 makes a level's byte count 0, so its vector stays empty and upload skips it.
    default:
        return 0;
    }
}

// ---- What every resource shares

template <class Interface>
DeviceResource<Interface>::DeviceResource(Device* device, const char* get_device)
    : device_(device), get_device_(get_device)
{
    // Balanced by the release in the destructor, which also covers an object that create gives up
    // half-built.
    device_->add_internal_ref();
}

template <class Interface> DeviceResource<Interface>::~DeviceResource()
{
    // Last: this may delete a released device.
    device_->release_internal_ref();
}

template <class Interface> HRESULT DeviceResource<Interface>::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return invalid_call(get_device_, "NULL result pointer");
    // The caller gets a reference of its own to release, apart from the internal one this resource
    // holds.
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

template <class Interface> DWORD DeviceResource<Interface>::SetPriority(DWORD PriorityNew)
{
    DWORD old = priority_;
    priority_ = PriorityNew;
    return old;
}

// The template's members are defined in this source file, so each interface that uses them has to
// be instantiated here.
template class DeviceResource<IDirect3DTexture9>;
template class DeviceResource<IDirect3DVertexBuffer9>;

// ---- Texture

Texture::Texture(Device* device) : DeviceResource(device, "IDirect3DTexture9::GetDevice") {}

// Fills every visible level with zeros on the CPU first, then makes the GL texture if the context
// is usable. The result pointer is written only on success; when memory runs out the texture is
// released while gpu_ is still None, so its destructor has nothing to delete in GL.
HRESULT Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** out)
{
    UINT full_chain = 1;
    // Halves both sides until each is 1, the shorter one waiting at 1: 8x2 goes to 4x1, 2x1 and
    // 1x1, so full_chain is 4.
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full_chain;
    Texture* texture = new (std::nothrow) Texture(device);
    if (!texture)
        return refuse(E_OUTOFMEMORY, "IDirect3DDevice9::CreateTexture", "no memory for the texture object");
    texture->width_ = width;
    texture->height_ = height;
    texture->usage_ = usage;
    texture->format_ = format;
    texture->pool_ = pool;
    // An automatically generated chain shows one level to the caller; GL holds them all.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
    {
        texture->level_count_ = 1;
        // A request for exactly one level leaves nothing to generate; any other count takes the
        // full chain, so 2 levels asked for 8x2 still give 4 in GL.
        texture->gl_levels_ = (levels == 0 || levels > 1) ? full_chain : 1;
    }
    else
    {
        // A count beyond the chain is cut to it: 10 levels asked for 8x2 become 4.
        texture->level_count_ = (levels == 0 || levels > full_chain) ? full_chain : levels;
        texture->gl_levels_ = texture->level_count_;
    }
    // The vectors report lack of memory by throwing; it is turned into a result here so that no
    // exception leaves through the API.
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
        texture->Release();
        return refuse(E_OUTOFMEMORY, "IDirect3DDevice9::CreateTexture", "no memory for %ux%u texels", width, height);
    }
    // Without a usable context gpu_ stays None for the texture's whole life: flush then does
    // nothing, while locks go on working on the CPU copy.
    if (device->gl_usable())
    {
        texture->gpu_ = backend::create_texture(device->gl_context(), width, height, texture->gl_levels_, format);
        // The zero-filled levels go up at the first use, with whatever was written into them by then.
        texture->dirty_levels_ = texture->level_count_ >= 32 ? ~0u : (1u << texture->level_count_) - 1;
    }
    *out = texture;
    return D3D_OK;
}

// The base class still holds the device at this point, so device_ may be used. If the device is
// neither usable nor attached, the id is just dropped.
Texture::~Texture()
{
    if (gpu_ != backend::TextureId::None)
    {
        if (device_->gl_usable())
            backend::delete_objects(device_->gl_context(), &gpu_, 1, nullptr, 0);
        else if (device_->attached())
            device_->defer_delete(gpu_);
    }
}

// Each level halves the side, rounding down but not below 1: a width of 5 gives 5, 2, 1, 1. The
// level must be under 32 for the shift to be defined.
UINT Texture::width(UINT level) const
{
    return std::max(1u, width_ >> level);
}

UINT Texture::height(UINT level) const
{
    return std::max(1u, height_ >> level);
}

DWORD Texture::SetLOD(DWORD LODNew)
{
    DWORD old = lod_;
    // Clamped to the last level, so 9 on a texture of 4 levels is stored as 3. create makes at
    // least one level, so the subtraction cannot wrap.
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
        return invalid_call("IDirect3DTexture9::SetAutoGenFilterType", "D3DTEXF_NONE is no filter");
    autogen_filter_ = FilterType;
    return D3D_OK;
}

// Setting mips_stale_ makes flush run even when no level was written. Pending writes to level 0 go
// up first, so the chain comes from the current texels; with no usable context the flag stays set
// for a later flush.
void Texture::GenerateMipSubLevels()
{
    if ((usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
    {
        mips_stale_ = true;
        flush();
    }
}

backend::TextureId Texture::gpu_texture()
{
    flush();
    return gpu_;
}

void Texture::flush()
{
    // Leaving here keeps the dirty bits and mips_stale_ as they are, so the work is still pending
    // when the context is usable again.
    if (gpu_ == backend::TextureId::None || !device_->gl_usable() || (!dirty_levels_ && !mips_stale_))
        return;
    // dirty_levels_ has 32 bits, and the second bound keeps the shift within them.
    for (UINT level = 0; level < level_count_ && level < 32; ++level)
        if (dirty_levels_ & (1u << level))
            upload(level);
    dirty_levels_ = 0;
    // Has to follow the uploads, because GL derives the lower levels from what level 0 holds at
    // this moment.
    if (mips_stale_ && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
        backend::generate_mip_levels(device_->gl_context(), gpu_);
    mips_stale_ = false;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return invalid_call("IDirect3DTexture9::GetLevelDesc", "NULL description pointer");
    if (Level >= level_count_)
        return invalid_call("IDirect3DTexture9::GetLevelDesc", "level %u of a texture of %u levels", Level,
                            level_count_);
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

// Each level takes one lock at a time, but different levels may be locked together. Every argument
// is checked before restore, so a refused lock neither allocates nor reads from GL. The flags are
// kept because UnlockRect needs them to tell a write from a read.
HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    static const char* const kMethod = "IDirect3DTexture9::LockRect";
    if (!pLockedRect)
        return invalid_call(kMethod, "NULL locked-rectangle pointer");
    if (Level >= level_count_)
        return invalid_call(kMethod, "level %u of a texture of %u levels", Level, level_count_);
    if (locked_[Level])
        return invalid_call(kMethod, "level %u is locked already", Level);
    // Rows are packed without padding: a level 5 texels wide in D3DFMT_R5G6B5 has a pitch of 10
    // bytes.
    UINT pitch = width(Level) * texel_size(format_);
    size_t offset = 0;
    if (pRect)
    {
        // The right and bottom edges are exclusive, so they may equal the level's size.
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > (LONG)width(Level) ||
            pRect->bottom > (LONG)height(Level) || pRect->left >= pRect->right || pRect->top >= pRect->bottom)
            return invalid_call(kMethod, "rectangle (%ld, %ld)-(%ld, %ld) is empty or outside the %ux%u level",
                                (long)pRect->left, (long)pRect->top, (long)pRect->right, (long)pRect->bottom,
                                width(Level), height(Level));
        // In a 16-texel-wide D3DFMT_A8R8G8B8 level the pitch is 64, so left 3 and top 2 start at 2
        // * 64 + 3 * 4 = 140.
        offset = (size_t)pRect->top * pitch + (size_t)pRect->left * texel_size(format_);
    }
    // Must come before the pointer is taken, since restoring a level allocates its storage anew.
    if (!restore(Level))
        return refuse(E_OUTOFMEMORY, kMethod, "no memory for level %u", Level);
    pLockedRect->Pitch = (INT)pitch;
    pLockedRect->pBits = levels_[Level].data() + offset;
    locked_[Level] = true;
    lock_flags_[Level] = Flags;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (Level >= level_count_)
        return invalid_call("IDirect3DTexture9::UnlockRect", "level %u of a texture of %u levels", Level, level_count_);
    if (!locked_[Level])
        return invalid_call("IDirect3DTexture9::UnlockRect", "level %u is not locked", Level);
    locked_[Level] = false;
    // A read-only lock leaves the level unmarked, so it is not uploaded again. A large level
    // restored for such a lock keeps its CPU copy until it is next written and uploaded.
    if (!(lock_flags_[Level] & D3DLOCK_READONLY) && Level < 32)
    {
        dirty_levels_ |= 1u << Level;
        if (Level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && gl_levels_ > 1)
            mips_stale_ = true;
    }
    return D3D_OK;
}

namespace
{
// Levels from this size on leave the CPU once uploaded.
constexpr std::size_t kKeptLevelBytes = 1u << 20;
} // namespace

void Texture::upload(UINT level)
{
    if (gpu_ == backend::TextureId::None || !device_->gl_usable() || levels_[level].empty())
        return;
    backend::upload_texture_level(device_->gl_context(), gpu_, level, width(level), height(level), format_,
                                  levels_[level].data());
    // Swapping with an empty vector frees the storage, which clearing would not. A locked level is
    // spared because the caller still holds a pointer into it. A 512x512 level of 4-byte texels is
    // exactly 1048576 bytes and is let go; 512x256 stays.
    if (levels_[level].size() >= kKeptLevelBytes && !locked_[level])
        std::vector<uint8_t>().swap(levels_[level]);
}

// Makes sure the level has its full CPU copy, and fails only when memory runs out. A copy is let
// go only after its upload, so GL has the latest texels to read back.
bool Texture::restore(UINT level)
{
    const std::size_t bytes = (std::size_t)width(level) * height(level) * texel_size(format_);
    // The size alone tells whether the copy is present, because a level's vector is either
    // complete or empty.
    if (levels_[level].size() == bytes)
        return true;
    try
    {
        levels_[level].assign(bytes, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // A released device keeps no texels: the level reads as zero then.
    if (gpu_ != backend::TextureId::None && device_->gl_usable())
        backend::read_texture_level(device_->gl_context(), gpu_, level, width(level), height(level), format_,
                                    levels_[level].data());
    return true;
}

// ---- VertexBuffer

VertexBuffer::VertexBuffer(Device* device) : DeviceResource(device, "IDirect3DVertexBuffer9::GetDevice") {}

// The zeroed data_ doubles as the first contents of the GL buffer, so it is filled before
// create_buffer reads it.
HRESULT VertexBuffer::create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** out)
{
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer(device);
    if (!buffer)
        return refuse(E_OUTOFMEMORY, "IDirect3DDevice9::CreateVertexBuffer", "no memory for the buffer object");
    try
    {
        buffer->data_.assign(length, 0);
    }
    catch (const std::bad_alloc&)
    {
        buffer->Release();
        return refuse(E_OUTOFMEMORY, "IDirect3DDevice9::CreateVertexBuffer", "no memory for %u bytes", length);
    }
    buffer->usage_ = usage;
    buffer->fvf_ = fvf;
    buffer->pool_ = pool;
    if (device->gl_usable())
        buffer->gpu_ =
            backend::create_buffer(device->gl_context(), buffer->data_.data(), length, (usage & D3DUSAGE_DYNAMIC) != 0);
    *out = buffer;
    return D3D_OK;
}

VertexBuffer::~VertexBuffer()
{
    // The shared form owns GL buffers separate from gpu_, and they must go while the device is
    // still held.
    forget_shared_form();
    if (gpu_ != backend::BufferId::None)
    {
        if (device_->gl_usable())
            backend::delete_objects(device_->gl_context(), nullptr, 0, &gpu_, 1);
        else if (device_->attached())
            device_->defer_delete(gpu_);
    }
}

namespace
{
// Buffers smaller than this many vertices are drawn as they are: sharing would save little. A buffer is shared
// once drawn unchanged this often, so that one rewritten every frame never pays for it; and only when the shared
// form has at most this share of the vertices.
constexpr std::size_t kSharedMinimumVertices = 1024;
// The first eligible call to list_source returns the plain buffer and the second builds the shared
// form.
constexpr unsigned kSharedAfterDraws = 2;
// Of 6000 vertices, 3000 distinct ones are few enough to share, while 4000 are too many.
constexpr double kSharedMostKept = 0.6;
} // namespace

// Each id goes back to None, so a repeated call deletes nothing twice. Clearing the flag and the
// count makes list_source start over, including for a buffer it had found not worth sharing.
void VertexBuffer::forget_shared_form()
{
    for (backend::BufferId* id : {&shared_.vertices, &shared_.indices})
    {
        if (*id == backend::BufferId::None)
            continue;
        if (device_->gl_usable())
            backend::delete_objects(device_->gl_context(), nullptr, 0, id, 1);
        else if (device_->attached())
            device_->defer_delete(*id);
        *id = backend::BufferId::None;
    }
    shared_made_ = false;
    draws_unchanged_ = 0;
}

// Returns the plain buffer until the shared form exists and has proved worthwhile, so a caller
// must look at the indices of the result to know which one it got.
backend::StreamSource VertexBuffer::list_source(UINT offset, UINT stride)
{
    const backend::StreamSource plain{gpu_, offset, stride};
    // The offset check also keeps the subtraction below from wrapping.
    if ((usage_ & D3DUSAGE_DYNAMIC) || stride == 0 || offset > data_.size() || !device_->gl_usable())
        return plain;
    // Bytes at the end that do not fill a vertex are left out: 100 bytes from offset 10 with
    // stride 32 hold 2 vertices.
    const std::size_t count = (data_.size() - offset) / stride;
    if (count < kSharedMinimumVertices)
        return plain;
    // Only one layout is kept at a time. Another offset or stride discards it, and this call then
    // counts as the first draw and gets the plain buffer.
    if (shared_made_ && (shared_.offset != offset || shared_.stride != stride))
        forget_shared_form();
    if (!shared_made_)
    {
        if (++draws_unchanged_ < kSharedAfterDraws)
            return plain;
        // Set before the work, with worth_it false, so that a buffer sharing too little, or one
        // that ran out of memory, is not scanned again at every draw.
        shared_made_ = true;
        shared_.offset = offset;
        shared_.stride = stride;
        shared_.worth_it = false;
        try
        {
            // The keys are views into data_, which stays unchanged during the loop, so looking up
            // a vertex copies none of its bytes.
            std::unordered_map<std::string_view, uint32_t> seen;
            seen.reserve(count);
            std::vector<uint8_t> vertices;
            std::vector<uint32_t> indices(count);
            const char* base = reinterpret_cast<const char*>(data_.data()) + offset;
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::string_view bytes(base + i * stride, stride);
                // The size is read before the insertion, so a new vertex gets the next free
                // number; for a known one emplace inserts nothing and returns the earlier entry.
                // Vertices A, B, A, C give the indices 0, 1, 0, 2.
                auto found = seen.emplace(bytes, (uint32_t)seen.size());
                if (found.second)
                    vertices.insert(vertices.end(), bytes.begin(), bytes.end());
                indices[i] = found.first->second;
            }
            // No GL buffer has been made yet, so there is nothing to undo.
            if ((double)seen.size() > kSharedMostKept * (double)count)
                return plain;
            backend::Context* context = device_->gl_context();
            shared_.vertices = backend::create_buffer(context, vertices.data(), vertices.size(), false);
            // With 65535 distinct vertices the highest index is 65534, so 16-bit indices never
            // contain 0xFFFF; one vertex more switches to 32 bits.
            shared_.indices32 = seen.size() > 0xFFFF;
            if (shared_.indices32)
                shared_.indices = backend::create_buffer(context, indices.data(), indices.size() * 4, false);
            else
            {
                const std::vector<uint16_t> short_indices(indices.begin(), indices.end());
                shared_.indices =
                    backend::create_buffer(context, short_indices.data(), short_indices.size() * 2, false);
            }
            shared_.worth_it = true;
        }
        catch (const std::bad_alloc&)
        {
            // A vertex buffer made before the failure stays in shared_, unused, until
            // forget_shared_form deletes it.
            return plain;
        }
    }
    if (!shared_.worth_it)
        return plain;
    // The shared vertices start at byte 0 of their own buffer, whatever the offset was in this
    // one; the stride holds because whole vertices were copied.
    backend::StreamSource source{shared_.vertices, 0, stride};
    source.indices = shared_.indices;
    source.indices32 = shared_.indices32;
    return source;
}

// One lock at a time covers the whole buffer, even for ranges that do not overlap. Once the result
// pointer is known to be valid it is cleared, so later refusals leave it NULL.
HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    static const char* const kMethod = "IDirect3DVertexBuffer9::Lock";
    if (!ppbData)
        return invalid_call(kMethod, "NULL data pointer");
    *ppbData = nullptr;
    if (locked_)
        return invalid_call(kMethod, "the buffer is locked already");
    if (OffsetToLock > data_.size())
        return invalid_call(kMethod, "offset %u is past the buffer's %zu bytes", OffsetToLock, data_.size());
    // A size of 0 means up to the end: offset 64 in a buffer of 256 bytes locks 192.
    UINT size = SizeToLock == 0 ? (UINT)data_.size() - OffsetToLock : SizeToLock;
    // The sum is widened to size_t, because in 32 bits a huge size could wrap to a small number
    // and pass the check.
    if ((size_t)OffsetToLock + size > data_.size())
        return invalid_call(kMethod, "%u bytes from %u run past the buffer's %zu bytes", size, OffsetToLock,
                            data_.size());
    // DISCARD keeps the contents: callers that rewrite only some fields of some vertices rely on it.
    locked_ = true;
    // Unlock takes no arguments, so the range and flags it needs for the upload are remembered
    // here.
    lock_offset_ = OffsetToLock;
    lock_size_ = size;
    lock_flags_ = Flags;
    *ppbData = data_.data() + OffsetToLock;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (!locked_)
        return invalid_call("IDirect3DVertexBuffer9::Unlock", "the buffer is not locked");
    locked_ = false;
    // Comes before the early return below, because the shared form was built from the old bytes
    // and would draw them after any write.
    if (!(lock_flags_ & D3DLOCK_READONLY))
        forget_shared_form();
    if ((lock_flags_ & D3DLOCK_READONLY) || gpu_ == backend::BufferId::None || !device_->gl_usable())
        return D3D_OK;
    // A whole or discarding lock takes a fresh store: the driver keeps earlier draws reading the old contents
    // without waiting for them.
    const bool replace = (lock_flags_ & D3DLOCK_DISCARD) || lock_size_ == data_.size();
    // A lock at the very end of the buffer can have length 0 and then uploads nothing, unless it
    // was a discarding one.
    if (replace || lock_size_ > 0)
        backend::update_buffer(device_->gl_context(), gpu_, data_.data(), data_.size(), lock_offset_, lock_size_,
                               replace, (usage_ & D3DUSAGE_DYNAMIC) != 0);
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return invalid_call("IDirect3DVertexBuffer9::GetDesc", "NULL description pointer");
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = usage_;
    pDesc->Pool = pool_;
    pDesc->Size = (UINT)data_.size();
    pDesc->FVF = fvf_;
    return D3D_OK;
}

} // namespace platform::d3d9
