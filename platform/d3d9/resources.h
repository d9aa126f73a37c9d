// Textures and vertex buffers: a CPU copy that Lock hands out, and a GL object (through the backend) refreshed
// from it: a texture's when it is next drawn, a buffer's at Unlock. Each holds its device (an internal reference)
// for its whole life.
#pragma once

#include "common/com_object.h"
#include "d3d9/backend.h"

#include <cstdint>

#include <d3d9.h>

#include <vector>

namespace platform::d3d9
{

class Device;

// Bytes per texel of the formats textures can be made in; 0 for the others.
UINT texel_size(D3DFORMAT format);

// What every resource of the device shares: it holds its device (an internal reference) from its construction to
// the end of its destruction, so the derived destructor may still release GL objects through it; bindings of the
// device are references like the API's; the priority is kept and changes nothing.
template <class Interface> class DeviceResource : public common::ComObject<Interface>
{
  public:
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD PriorityNew) override;
    DWORD GetPriority() override
    {
        return priority_;
    }
    void PreLoad() override {}

    // The device's stage and stream bindings: a bound resource stays alive.
    void add_internal_ref()
    {
        this->AddRef();
    }
    void release_internal_ref()
    {
        this->Release();
    }

  protected:
    // `get_device` names GetDevice in its refusals ("IDirect3DTexture9::GetDevice").
    DeviceResource(Device* device, const char* get_device);
    ~DeviceResource() override;

    Device* device_; // held for the resource's life

  private:
    const char* get_device_; // the name of GetDevice, for its refusals
    DWORD priority_ = 0;
};

class Texture final : public DeviceResource<IDirect3DTexture9>
{
  public:
    // Width, height and levels already validated; levels 0 = the full chain.
    static HRESULT create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out);

    D3DRESOURCETYPE GetType() override
    {
        return D3DRTYPE_TEXTURE;
    }

    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override
    {
        return lod_;
    }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override
    {
        return autogen_filter_;
    }
    void GenerateMipSubLevels() override;

    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT*) override
    {
        return D3D_OK;
    }

    // The GL texture, brought up to date with the levels written since it was last used (a caller binds what it
    // gets); None when the device had no usable context at creation.
    backend::TextureId gpu_texture();
    D3DFORMAT format() const
    {
        return format_;
    }
    UINT width(UINT level = 0) const;
    UINT height(UINT level = 0) const;

  private:
    explicit Texture(Device* device);
    ~Texture() override;
    void upload(UINT level);
    void flush();
    // The CPU copy of a level, read back from GL when it was let go after its upload.
    bool restore(UINT level);

    backend::TextureId gpu_ = backend::TextureId::None;
    UINT width_ = 0, height_ = 0, level_count_ = 1, gl_levels_ = 1;
    DWORD usage_ = 0;
    D3DFORMAT format_ = D3DFMT_A8R8G8B8;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autogen_filter_ = D3DTEXF_LINEAR;
    // The CPU copy of each level. A large level goes once it is uploaded (GL holds the same texels), and comes back
    // from GL when it is locked: a wallpaper does not stay in memory twice.
    std::vector<std::vector<uint8_t>> levels_;
    std::vector<DWORD> lock_flags_;
    std::vector<bool> locked_;
    // Levels written on the CPU since their last upload (a bit per level), and whether the GL chain below level 0
    // must be generated again. A managed texture filled piece by piece (an atlas locked once per picture) goes to
    // GL once, when it is drawn, instead of once per lock.
    uint32_t dirty_levels_ = 0;
    bool mips_stale_ = false;
};

class VertexBuffer final : public DeviceResource<IDirect3DVertexBuffer9>
{
  public:
    static HRESULT create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                          IDirect3DVertexBuffer9** out);

    D3DRESOURCETYPE GetType() override
    {
        return D3DRTYPE_VERTEXBUFFER;
    }

    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    // None when the device had no usable context at creation.
    backend::BufferId gpu_buffer() const
    {
        return gpu_;
    }
    UINT size() const
    {
        return (UINT)data_.size();
    }

    // Where a triangle list from this buffer, at `offset` with `stride`, is best read: the buffer's contents with
    // each distinct vertex once and an index per vertex, so that GL transforms a vertex shared by several
    // triangles once (a grid drawn as a list repeats most of its vertices up to six times); or the buffer itself,
    // for buffers that change often, are small, or repeat few vertices. The same pixels either way: every copy of
    // a vertex has the same bytes. The device's thread only.
    backend::StreamSource list_source(UINT offset, UINT stride);

  private:
    explicit VertexBuffer(Device* device);
    ~VertexBuffer() override;
    void forget_shared_form();

    // The buffer's contents with repeated vertices shared, for one offset and stride, made once the contents have
    // been drawn unchanged a few times.
    struct SharedForm
    {
        UINT offset = 0, stride = 0;
        backend::BufferId vertices = backend::BufferId::None, indices = backend::BufferId::None;
        bool indices32 = false;
        bool worth_it = false; // false: built and found to share too little; the buffer itself is drawn
    };
    SharedForm shared_;
    bool shared_made_ = false;
    unsigned draws_unchanged_ = 0;

    backend::BufferId gpu_ = backend::BufferId::None;
    DWORD usage_ = 0, fvf_ = 0;
    D3DPOOL pool_ = D3DPOOL_DEFAULT;
    std::vector<uint8_t> data_;
    bool locked_ = false;
    UINT lock_offset_ = 0, lock_size_ = 0;
    DWORD lock_flags_ = 0;
};

} // namespace platform::d3d9
