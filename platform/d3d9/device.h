// The Direct3D 9 device: a shadow of every state the API can set, handed to the GL backend (backend.h) at the draws.
// One class over topic files: device_lifetime.cpp (creation, references, release, defaults, bindings),
// device_state.cpp (the shadow's Set.../Get...), device_frame.cpp (queries, scenes, Clear, Present, read-back),
// device_draw.cpp (draw validation, streams, the screen-space path), device_programs.cpp (the effect's programs).
#pragma once

#include "common/com_object.h"
#include "d3d9/backend.h"
#include "d3d9/device_bridge.h"
#include "d3d9/shadow_state.h"
#include "d3d9/vertex_layout.h"

#include <cstddef>
#include <cstdint>

#include <d3d9.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::d3d9
{

class Device;
class Direct3D;
class Texture;
class VertexBuffer;

// A block's CPU copy (device_bridge.h: program_block, write_block).
struct UniformBlock
{
    ShaderProgram* program; // fixed
    unsigned binding;       // fixed
    std::vector<unsigned char> bytes;
    // Bytes [dirty_begin, dirty_end) changed since the last upload; empty when dirty_end <= dirty_begin.
    std::size_t dirty_begin = 0, dirty_end = 0;
};

// A program of the effect framework (device_bridge.h: create_shader_program).
struct ShaderProgram
{
    Device* device;                 // fixed; the device owns the record
    backend::Program* gl = nullptr; // null once the device is released
    std::vector<std::unique_ptr<UniformBlock>> blocks;
};

class Device final : public common::SharedComObject<IDirect3DDevice9>
{
  public:
    // device_lifetime.cpp
    static HRESULT create(Direct3D* d3d, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* pp,
                          IDirect3DDevice9** out);

    // IDirect3DDevice9: device_frame.cpp
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

    // device_lifetime.cpp
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;

    // device_state.cpp
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;

    // device_draw.cpp
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    // Layer-internal services (device_bridge.h).

    // True while the GL context exists; after the last external release the device is detached and every call
    // on it or its resources succeeds without GL work.
    bool attached() const
    {
        return attached_;
    }
    // True when GL may be called now: attached and on the thread that owns the context.
    bool gl_usable() const
    {
        return attached_ && std::this_thread::get_id() == owner_thread_;
    }
    // The backend context; null before creation succeeded and once detached. Use only while gl_usable().
    backend::Context* gl_context() const
    {
        return context_;
    }
    // GL objects of a resource released on another thread while attached: deleted at the next GL work.
    void defer_delete(backend::TextureId texture);
    void defer_delete(backend::BufferId buffer);
    // Forgets what the backend believes GL holds and raises every dirty flag.
    void invalidate_gl_state();

    // device_frame.cpp
    bool read_back(std::vector<uint32_t>& argb, UINT& width, UINT& height);
    void wait_for_gpu();

    // device_draw.cpp
    // `method` names the entry refusals are reported under.
    HRESULT draw_user(const char* method, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                      UINT stride, const void* indices, UINT claimed_vertices, bool indices32);
    HRESULT draw_screen_triangles(IDirect3DBaseTexture9* texture, const ScreenVertex* vertices, UINT count,
                                  bool linear_filter);

    // device_programs.cpp
    ShaderProgram* create_program(const std::string& vertex, const std::string& fragment, bool integer_indices,
                                  std::string* log);
    void release_program(ShaderProgram* program);
    UniformBlock* block_of(ShaderProgram* program, unsigned binding, std::size_t size);
    void set_pass(ShaderProgram* program);

    UINT back_buffer_width() const
    {
        return bb_width_;
    }
    UINT back_buffer_height() const
    {
        return bb_height_;
    }
    DWORD max_texture_size() const
    {
        return max_texture_size_;
    }

  private:
    // device_lifetime.cpp
    explicit Device(Direct3D* d3d);
    ~Device() override;
    HRESULT initialise(HWND window, D3DPRESENT_PARAMETERS* pp);
    void last_external_release() override;
    void set_defaults();
    void flush_deferred();
    void bind_texture_stage(DWORD stage, Texture* texture);
    void bind_stream(VertexBuffer* buffer);

    // device_draw.cpp
    backend::DrawState draw_state();
    void upload_dirty_blocks();

    // device_programs.cpp
    void forget_programs();

    Direct3D* d3d_; // referenced for the device's whole life
    bool attached_ = false;
    std::thread::id owner_thread_; // the thread that made the context
    backend::Context* context_ = nullptr;
    DWORD max_texture_size_ = 2048;
    // GL objects released on other threads, waiting for the owner thread's next GL work.
    std::mutex deferred_mutex_;
    std::vector<backend::TextureId> deferred_textures_;
    std::vector<backend::BufferId> deferred_buffers_;
    std::vector<backend::Program*> deferred_programs_;

    // Shadow
    UINT bb_width_ = 0, bb_height_ = 0;
    D3DPRESENT_PARAMETERS pp_{};
    ShadowState shadow_;
    DirtyState dirty_;
    Texture* textures_[kMaxTextureStages] = {}; // internal references held
    VertexBuffer* stream_ = nullptr;            // stream 0, internal reference held
    UINT stream_offset_ = 0, stream_stride_ = 0;
    DWORD fvf_ = 0;
    VertexLayout stream_layout_{}; // decode_fvf(fvf_) when stream_layout_valid_
    bool stream_layout_valid_ = false;
    bool in_scene_ = false;
    uint64_t frame_count_ = 0; // Presents shown

    // The effect's programs: owned here, freed by release_program or with the device object.
    std::vector<std::unique_ptr<ShaderProgram>> programs_;
    ShaderProgram* pass_ = nullptr; // the current pass; null: fixed function

    friend class Direct3D;
};

} // namespace platform::d3d9
