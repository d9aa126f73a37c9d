// The Direct3D 9 device over OpenGL: a shadow of every state the API can set, applied to GL lazily at the draws.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "d3d9/gl/gl.h"
#include "d3d9/gl/glx_connection.h"

namespace platform::d3d9 {

class Direct3D;
class Texture;
class VertexBuffer;
class FixedFunctionCache;
struct FixedFunctionProgram;

// Vertex layout decoded from an FVF code.
struct VertexLayout
{
    DWORD fvf = 0;
    UINT size = 0;
    int position_size = 0; // floats; 4 for XYZRHW
    bool pretransformed = false;
    int weight_count = 0;  // blend weights (floats)
    int indices_offset = -1; // UBYTE4 / D3DCOLOR last beta
    bool indices_d3dcolor = false;
    int normal_offset = -1;
    int psize_offset = -1;
    int diffuse_offset = -1;
    int specular_offset = -1;
    int texcoord_count = 0;
    int texcoord_offset[8] = {};
    int texcoord_size[8] = {};
};
VertexLayout decode_fvf(DWORD fvf);

// Fixed vertex attribute locations, shared with the effect programs.
enum AttributeLocation : GLuint
{
    kAttrPosition = 0,
    kAttrBlendWeight = 1,
    kAttrBlendIndices = 2,
    kAttrNormal = 3,
    kAttrColor0 = 4,
    kAttrColor1 = 5,
    kAttrTexcoord0 = 6,
};

// A program that replaces fixed function for the following draws (an effect pass).
struct ProgramOverride
{
    GLuint program = 0;
    bool integer_blend_indices = true;
};

class Device final : public IDirect3DDevice9
{
public:
    static HRESULT create(Direct3D* d3d, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* pp,
                          IDirect3DDevice9** out);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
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
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;

    // Layer-internal services (see device_bridge.h).

    // True while the GL context exists; after the last external release the device is detached and every call
    // on it or its resources succeeds without GL work.
    bool attached() const { return attached_; }
    // True when GL may be called now: attached and on the thread that owns the context.
    bool gl_usable() const { return attached_ && std::this_thread::get_id() == owner_thread_; }
    void add_internal_ref() { internal_refs_.fetch_add(1); }
    void release_internal_ref();
    // GL names freed by a resource released on another thread while attached: deleted at the next GL work.
    void defer_delete_texture(GLuint name);
    void defer_delete_buffer(GLuint name);

    bool read_back(std::vector<uint32_t>& argb, UINT& width, UINT& height);
    void wait_for_gpu()
    {
        if (gl_usable())
            glFinish();
    }
    HRESULT draw_user(DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride,
                      const void* indices, UINT claimed_vertices, bool indices32);
    struct ScreenVertex
    {
        float x, y;
        D3DCOLOR colour;
        float u, v;
    };
    HRESULT draw_screen_triangles(IDirect3DBaseTexture9* texture, const ScreenVertex* vertices, UINT count,
                                  bool linear_filter);
    void invalidate_gl_state();
    void set_program_override(const ProgramOverride& program);
    UINT back_buffer_width() const { return bb_width_; }
    UINT back_buffer_height() const { return bb_height_; }
    DWORD max_texture_size() const { return max_texture_size_; }
    GLuint default_sampler() const { return sampler_; }

private:
    Device(Direct3D* d3d);
    ~Device();
    HRESULT initialise(HWND window, D3DPRESENT_PARAMETERS* pp);
    void detach();
    void set_defaults();
    void process_x_events();
    void flush_deferred();

    // Draw preparation: everything dirty in the shadow goes to GL.
    bool prepare_draw(const VertexLayout& layout, GLuint buffer, GLintptr offset, UINT stride);
    void apply_raster_state();
    void apply_sampler_state();
    void apply_viewport();
    void apply_vertex_format(const VertexLayout& layout, bool integer_indices);
    void upload_fixed_function_uniforms(FixedFunctionProgram& program);
    FixedFunctionProgram* fixed_function_program(const VertexLayout& layout);
    void store_render_state(D3DRENDERSTATETYPE state, DWORD value) { render_states_[state] = value; }
    void bind_texture_stage(DWORD stage, Texture* texture);
    void bind_stream(VertexBuffer* buffer);
    GLuint stream_user_data(const void* data, size_t size, GLintptr& offset);

    std::atomic<ULONG> external_refs_{1};
    std::atomic<ULONG> internal_refs_{0};
    Direct3D* d3d_;
    bool attached_ = false;
    std::thread::id owner_thread_;

    // X and GL
    Display* display_ = nullptr;
    Window parent_ = 0;
    Window child_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    bool window_alive_ = false;
    // Cleared by the window layer when the device window is destroyed; shared, since the listener may outlive us.
    std::shared_ptr<std::atomic<bool>> window_alive_flag_ = std::make_shared<std::atomic<bool>>(true);
    int window_width_ = 0, window_height_ = 0;
    bool clip_control_ = false;
    DWORD max_texture_size_ = 2048;
    GLuint fbo_ = 0, colour_rb_ = 0, depth_rb_ = 0;
    GLuint vao_ = 0, sampler_ = 0;
    GLuint user_vbo_ = 0, user_ibo_ = 0;
    size_t user_vbo_size_ = 0, user_vbo_used_ = 0, user_ibo_size_ = 0;
    GLuint screen_program_ = 0;
    GLint screen_size_location_ = -1;
    std::unique_ptr<FixedFunctionCache> ff_cache_;
    std::mutex deferred_mutex_;
    std::vector<GLuint> deferred_textures_, deferred_buffers_;

    // Shadow
    UINT bb_width_ = 0, bb_height_ = 0;
    D3DPRESENT_PARAMETERS pp_{};
    DWORD render_states_[256] = {};
    D3DMATRIX world_{}, view_{}, projection_{}, texture0_[8] = {};
    D3DVIEWPORT9 viewport_{};
    D3DMATERIAL9 material_{};
    D3DLIGHT9 lights_[8] = {};
    bool light_enabled_[8] = {};
    DWORD stage_states_[8][33] = {};
    DWORD sampler_states_[16][16] = {};
    bool light_set_[8] = {};
    Texture* textures_[8] = {}; // internal references held
    VertexBuffer* stream_ = nullptr; // stream 0, internal reference held
    UINT stream_offset_ = 0, stream_stride_ = 0;
    DWORD fvf_ = 0;
    bool in_scene_ = false;
    ProgramOverride override_{};

    // What GL currently holds
    bool raster_dirty_ = true, sampler_dirty_ = true, viewport_dirty_ = true;
    uint64_t uniform_generation_ = 1;
    GLuint bound_program_ = 0;
    DWORD bound_fvf_ = 0xFFFFFFFFu;
    bool bound_integer_indices_ = true;
    GLuint bound_buffer_ = 0;
    GLintptr bound_offset_ = -1;
    UINT bound_stride_ = 0;
    GLuint bound_texture_ = 0;
    bool key_dirty_ = true;
    DWORD key_fvf_ = 0xFFFFFFFFu;
    bool key_texture_ = false;
    FixedFunctionProgram* current_ff_ = nullptr;
    VertexLayout stream_layout_{};
    bool stream_layout_valid_ = false;
    uint64_t frame_count_ = 0;

    friend class Direct3D;
};

// Decodes a D3DCOLOR into floats (R, G, B, A) / 255.
inline void colour_to_floats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

} // namespace platform::d3d9
