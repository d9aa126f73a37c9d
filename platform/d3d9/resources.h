// Textures and vertex buffers: a CPU copy that Lock hands out, and a GL object refreshed from it (a texture's when
// it is next used, a buffer's at Unlock).
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "d3d9/gl/gl.h"

namespace platform::d3d9 {

class Device;

// Bytes per texel of the formats textures can be made in; 0 for the others.
UINT texel_size(D3DFORMAT format);

class Texture final : public IDirect3DTexture9
{
public:
    // Width, height and levels already validated; levels 0 = the full chain.
    static HRESULT create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out);

    HRESULT QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD PriorityNew) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }

    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autogen_filter_; }
    void GenerateMipSubLevels() override;

    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    // Internal references (the device's stage binding) keep the object alive like external ones.
    void add_internal_ref() { ++refs_; }
    void release_internal_ref() { Release(); }
    // The GL texture, brought up to date with the levels changed since it was last used: a caller binds what it
    // gets. Binds it on the active unit when something was uploaded, and then tells the device.
    GLuint gl_name();
    D3DFORMAT format() const { return format_; }
    UINT width(UINT level = 0) const;
    UINT height(UINT level = 0) const;
    // Contents of a level as the CPU copy holds them (rows top first, `pitch` bytes apart).
    const uint8_t* level_bits(UINT level) const { return levels_[level].data(); }
    // Forget the GL object (the device lost its context).
    void drop_gl() { name_ = 0; }

private:
    Texture(Device* device) : device_(device) {}
    ~Texture();
    void upload(UINT level);
    void flush();

    std::atomic<ULONG> refs_{1};
    Device* device_;
    GLuint name_ = 0;
    UINT width_ = 0, height_ = 0, level_count_ = 1, gl_levels_ = 1;
    DWORD usage_ = 0;
    D3DFORMAT format_ = D3DFMT_A8R8G8B8;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    DWORD priority_ = 0, lod_ = 0;
    D3DTEXTUREFILTERTYPE autogen_filter_ = D3DTEXF_LINEAR;
    std::vector<std::vector<uint8_t>> levels_;
    std::vector<DWORD> lock_flags_;
    std::vector<bool> locked_;
    // Levels written on the CPU since their last upload (bit per level), and whether the GL chain below level 0
    // must be generated again. A managed texture filled piece by piece (an atlas locked once per picture) goes to
    // GL once, when it is drawn, instead of once per lock.
    uint32_t dirty_levels_ = 0;
    bool mips_stale_ = false;
};

class VertexBuffer final : public IDirect3DVertexBuffer9
{
public:
    static HRESULT create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                          IDirect3DVertexBuffer9** out);

    HRESULT QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD PriorityNew) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }

    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    void add_internal_ref() { ++refs_; }
    void release_internal_ref() { Release(); }
    GLuint gl_name() const { return name_; }
    UINT size() const { return (UINT)data_.size(); }
    void drop_gl() { name_ = 0; }

private:
    VertexBuffer(Device* device) : device_(device) {}
    ~VertexBuffer();

    std::atomic<ULONG> refs_{1};
    Device* device_;
    GLuint name_ = 0;
    DWORD usage_ = 0, fvf_ = 0, priority_ = 0;
    D3DPOOL pool_ = D3DPOOL_DEFAULT;
    std::vector<uint8_t> data_;
    bool locked_ = false;
    UINT lock_offset_ = 0, lock_size_ = 0;
    DWORD lock_flags_ = 0;
};

} // namespace platform::d3d9
