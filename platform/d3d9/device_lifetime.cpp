// The device's creation, release and defaults, its resources and the bindings that hold them.
#include "common/assert.h"
#include "d3d9/device.h"
#include "d3d9/direct3d.h"
#include "d3d9/refuse.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::d3d9
{
// Builds a device in two steps, tears it down, and keeps the counted bindings of textures and the
// vertex stream. The constructor takes a reference on the Direct3D object and fills the shadow
// state; create then runs initialise, which makes the GL context and back buffer and sets
// attached_ once nothing more can fail. GL ids given to defer_delete wait under deferred_mutex_
// until flush_deferred deletes them in the context. last_external_release undoes all this in a
// fixed order: bindings, queued deletions, context, then the program records.
Device::Device(Direct3D* d3d) : d3d_(d3d)
{
    d3d_->AddRef();
    set_defaults();
}

Device::~Device()
{
    // The last external release came first: no context, no program with GL objects.
    PLATFORM_ASSERT(!attached_ && !context_ && deferred_programs_.empty());
    // Gives back the reference taken in the constructor, which kept the Direct3D object alive for
    // as long as this device.
    if (d3d_)
        d3d_->Release();
}

// Writes *out only on success; after a failure the caller's pointer keeps the null that
// CreateDevice put there.
HRESULT Device::create(Direct3D* d3d, HWND window, DWORD, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out)
{
    Device* device = new (std::nothrow) Device(d3d);
    if (!device)
        return refuse(E_OUTOFMEMORY, "IDirect3D9::CreateDevice", "no memory for the device");
    HRESULT hr = device->initialise(window, pp);
    if (FAILED(hr))
    {
        // A failure can come after the context exists, as when the back buffer is refused. A plain
        // delete would then trip the destructor's assertion on context_, so the device goes
        // through Release.
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

// Reads and writes pp: a zero size, an unknown format and a zero count are replaced by the values
// in use, so the caller sees what it got.
HRESULT Device::initialise(HWND window, D3DPRESENT_PARAMETERS* pp)
{
    static const char* const kMethod = "IDirect3D9::CreateDevice";
    int window_width = 0, window_height = 0;
    context_ = backend::create_context(window, !pp->Windowed, &window_width, &window_height);
    if (!context_)
        return refuse(D3DERR_NOTAVAILABLE, kMethod, "no GL context on window %p (unknown, gone, or no visual)",
                      (void*)window);
    // The creating thread becomes the owner, since a GL context is current on one thread at a
    // time.
    owner_thread_ = std::this_thread::get_id();
    max_texture_size_ = backend::max_texture_size(context_);

    // Each dimension falls back on its own: 640x0 asked for in an 800x600 window gives 640x600.
    // The floor of 1 keeps a window with no area from giving an empty back buffer.
    bb_width_ = pp->BackBufferWidth ? pp->BackBufferWidth : (UINT)std::max(1, window_width);
    bb_height_ = pp->BackBufferHeight ? pp->BackBufferHeight : (UINT)std::max(1, window_height);
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
        pp->BackBufferFormat = D3DFMT_X8R8G8B8;
    pp->BackBufferWidth = bb_width_;
    pp->BackBufferHeight = bb_height_;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    // Copied after the gaps are filled, so pp_ holds the sizes, format and count in force.
    pp_ = *pp;
    if (!backend::create_back_buffer(context_, bb_width_, bb_height_))
        return refuse(D3DERR_NOTAVAILABLE, kMethod, "GL refuses a %ux%u back buffer", bb_width_, bb_height_);

    // The constructor's run came before the present parameters were known. This one gives
    // D3DRS_ZENABLE and the viewport their real values, so it must follow pp_ and the back buffer
    // size.
    set_defaults();
    // Set last: until now the bind methods turn away any object, and a failed start skips the
    // flush on release.
    attached_ = true;
    invalidate_gl_state();
    return D3D_OK;
}

// Resets the shadow state, the FVF and the scene flag. Bound textures, the stream and the current
// pass are left alone, so a caller who wants them gone must unbind them itself.
void Device::set_defaults()
{
    DWORD* rs = shadow_.render_states;
    // Any state not named below therefore reads as 0.
    std::fill(rs, rs + kRenderStateCount, 0);
    // The depth test starts on only when the device was asked to make its own depth buffer.
    rs[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Render states are DWORDs, so a float state holds the float's bit pattern: 1.0f is stored as
    // 0x3F800000, not as 1.
    rs[D3DRS_FOGEND] = dword_of(1.0f);
    rs[D3DRS_FOGDENSITY] = dword_of(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = 1; // D3DSTENCILOP_KEEP
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = dword_of(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = dword_of(1.0f);
    rs[D3DRS_POINTSCALE_A] = dword_of(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_DEBUGMONITORTOKEN] = 0xbaadcafeu;
    rs[D3DRS_POINTSIZE_MAX] = dword_of(64.0f);
    // One bit each for red, green, blue and alpha, so all four channels are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONDEGREE] = 3; // D3DDEGREE_CUBIC
    rs[D3DRS_NORMALDEGREE] = 1;   // D3DDEGREE_LINEAR
    rs[D3DRS_MINTESSELLATIONLEVEL] = dword_of(1.0f);
    rs[D3DRS_MAXTESSELLATIONLEVEL] = dword_of(1.0f);
    rs[D3DRS_ADAPTIVETESS_Z] = dword_of(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = 1;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] = rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    shadow_.world = shadow_.view = shadow_.projection = identity_matrix();
    for (D3DMATRIX& m : shadow_.texture)
        m = identity_matrix();
    // Covers the whole back buffer with the full depth range, which is also the largest viewport
    // SetViewport accepts.
    shadow_.viewport = D3DVIEWPORT9{0, 0, bb_width_, bb_height_, 0.0f, 1.0f};
    std::memset(&shadow_.material, 0, sizeof shadow_.material);
    std::memset(shadow_.lights, 0, sizeof shadow_.lights);
    std::fill(std::begin(shadow_.light_enabled), std::end(shadow_.light_enabled), false);
    // With this false, GetLight refuses the index until SetLight or LightEnable has filled it.
    std::fill(std::begin(shadow_.light_set), std::end(shadow_.light_set), false);

    std::memset(shadow_.stage_states, 0, sizeof shadow_.stage_states);
    for (DWORD stage = 0; stage < kMaxTextureStages; ++stage)
    {
        DWORD* ts = shadow_.stage_states[stage];
        // Only stage 0 starts active; a disabled colour operation ends the chain of stages, so
        // stage 1 and up have no effect by default.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number: stage 2 takes set 2.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    std::memset(shadow_.sampler_states, 0, sizeof shadow_.sampler_states);
    for (auto& ss : shadow_.sampler_states)
    {
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    fvf_ = 0;
    in_scene_ = false;
    invalidate_gl_state();
}

void Device::last_external_release()
{
    // Unbinding comes first, while the device is still attached, so that GL objects let go by
    // these references can still be deleted by the flush below.
    for (DWORD stage = 0; stage < kMaxTextureStages; ++stage)
        bind_texture_stage(stage, nullptr);
    bind_stream(nullptr);
    pass_ = nullptr;
    // The last release may come from a thread where GL cannot be used. The flush, which asserts
    // gl_usable, is then skipped, and destroy_context is told which case it has.
    const bool owner = gl_usable();
    if (attached_ && owner)
        flush_deferred();
    if (context_)
    {
        // The context takes every GL object with it; the programs' records stay for whoever still holds them.
        backend::destroy_context(context_, owner);
        context_ = nullptr;
    }
    attached_ = false;
    // Must run before the lock below: forget_programs takes deferred_mutex_ itself, and a
    // std::mutex locked twice by one thread deadlocks.
    forget_programs();
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    // Ids still queued name objects that went with the context, so they are dropped without a GL
    // call.
    deferred_textures_.clear();
    deferred_buffers_.clear();
}

// Queues the id and makes no GL call, so it needs no current context; the mutex lets other threads
// add to the queue.
void Device::defer_delete(backend::TextureId texture)
{
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    deferred_textures_.push_back(texture);
}

void Device::defer_delete(backend::BufferId buffer)
{
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    deferred_buffers_.push_back(buffer);
}

// The mutex is held across the GL calls, so an id queued at the same moment waits and cannot be
// wiped by the clear without having been deleted.
void Device::flush_deferred()
{
    PLATFORM_ASSERT(gl_usable());
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    if (!deferred_textures_.empty() || !deferred_buffers_.empty())
    {
        backend::delete_objects(context_, deferred_textures_.data(), deferred_textures_.size(),
                                deferred_buffers_.data(), deferred_buffers_.size());
        deferred_textures_.clear();
        deferred_buffers_.clear();
    }
    for (backend::Program* program : deferred_programs_)
        backend::delete_program(context_, program);
    deferred_programs_.clear();
}

// A binding holds an internal reference, apart from the external ones the application counts. Null
// unbinds and is accepted even on a released device.
void Device::bind_texture_stage(DWORD stage, Texture* texture)
{
    PLATFORM_ASSERT(stage < kMaxTextureStages);
    // A released device binds nothing: a reference taken now would never be given back.
    if (!attached_ && texture)
        return;
    if (textures_[stage] == texture)
        return;
    // The new texture gains its reference before the old one loses its own, and the slot is
    // updated in between, so textures_ never points at a texture whose reference has been dropped.
    if (texture)
        texture->add_internal_ref();
    Texture* old = textures_[stage];
    textures_[stage] = texture;
    if (old)
        old->release_internal_ref();
    // Stages above 0 do not take part in the choice of program.
    if (stage == 0)
        dirty_.program_key = true;
}

// Follows the same reference order as bind_texture_stage, for the single vertex stream.
void Device::bind_stream(VertexBuffer* buffer)
{
    if (!attached_ && buffer)
        return;
    if (stream_ == buffer)
        return;
    if (buffer)
        buffer->add_internal_ref();
    VertexBuffer* old = stream_;
    stream_ = buffer;
    if (old)
        old->release_internal_ref();
}

void Device::invalidate_gl_state()
{
    // Marks all state to be sent again, whatever the earlier flags said.
    dirty_.everything();
    // The constructor gets here through set_defaults before there is a context.
    if (context_)
        backend::forget_bindings(context_);
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE*)
{
    static const char* const kMethod = "IDirect3DDevice9::CreateTexture";
    if (!ppTexture)
        return invalid_call(kMethod, "NULL texture pointer");
    *ppTexture = nullptr;
    // The limit was read from this device's own context in initialise; a size equal to it is
    // accepted.
    if (Width == 0 || Height == 0 || Width > max_texture_size_ || Height > max_texture_size_)
        return invalid_call(kMethod, "size %ux%u is not within 1 to %lu", Width, Height,
                            (unsigned long)max_texture_size_);
    if (texel_size(Format) == 0)
        return invalid_call(kMethod, "format %d cannot be made", (int)Format);
    // Direct3D 9 rules out this pairing.
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED)
        return invalid_call(kMethod, "a dynamic texture cannot be managed");
    return Texture::create(this, Width, Height, Levels, Usage, Format, Pool, ppTexture);
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE*)
{
    static const char* const kMethod = "IDirect3DDevice9::CreateVertexBuffer";
    if (!ppVertexBuffer)
        return invalid_call(kMethod, "NULL buffer pointer");
    *ppVertexBuffer = nullptr;
    if (Length == 0)
        return invalid_call(kMethod, "length 0");
    // A buffer with an FVF must hold at least one vertex: a position and a diffuse colour take 12
    // + 4 = 16 bytes, so a Length of 12 is refused. FVF 0 names no layout and skips the test.
    if (FVF && Length < decode_fvf(FVF).size)
        return invalid_call(kMethod, "%u bytes hold no vertex of FVF 0x%lx (%u bytes)", Length, (unsigned long)FVF,
                            decode_fvf(FVF).size);
    return VertexBuffer::create(this, Length, Usage, FVF, Pool, ppVertexBuffer);
}

} // namespace platform::d3d9
