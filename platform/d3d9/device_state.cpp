// The device's shadow state: Set... stores bit for bit and raises what GL must pick up, Get... answers from it.
#include "d3d9/device.h"
#include "d3d9/refuse.h"
#include "d3d9/resources.h"

namespace platform::d3d9
{
namespace
{

// Keeps the state an application sets on the device and answers its questions from that copy,
// without asking GL. Setters that check their arguments do so before storing, so a refused call
// changes nothing. What they store is announced through dirty_, which has flags for the program
// key, raster, viewport and sampler, and a counter for uniforms. Textures and stream 0 go through
// bind_texture_stage and bind_stream, which hold internal references, while the matching getters
// hand out a counted external one.
bool is_texture_matrix(D3DTRANSFORMSTATETYPE state)
{
    return state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7;
}

// Leaves out kWorldMatrix itself, which the callers handle as a case of its own.
bool is_blend_matrix(DWORD state)
{
    return state > kWorldMatrix && state <= kLastWorldMatrix;
}

} // namespace

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return invalid_call("IDirect3DDevice9::SetTransform", "NULL matrix");
    // Switches on a DWORD because the world matrices lie outside the values the enum names.
    switch ((DWORD)State)
    {
    case D3DTS_VIEW:
        shadow_.view = *pMatrix;
        break;
    case D3DTS_PROJECTION:
        shadow_.projection = *pMatrix;
        break;
    case kWorldMatrix:
        shadow_.world = *pMatrix;
        break;
    default:
        // The index is the distance from the first texture matrix: D3DTS_TEXTURE3 is 19 and
        // D3DTS_TEXTURE0 is 16, so slot 3 is written.
        if (is_texture_matrix(State))
            shadow_.texture[State - D3DTS_TEXTURE0] = *pMatrix;
        else if (!is_blend_matrix((DWORD)State))
            return invalid_call("IDirect3DDevice9::SetTransform", "transform type %lu", (unsigned long)State);
        // Further world matrices (vertex blending) are accepted and not used.
        return D3D_OK;
    }
    // A counter rather than a flag, so each change gives a new value to compare with.
    ++dirty_.uniforms;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return invalid_call("IDirect3DDevice9::GetTransform", "NULL matrix");
    switch ((DWORD)State)
    {
    case D3DTS_VIEW:
        *pMatrix = shadow_.view;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *pMatrix = shadow_.projection;
        return D3D_OK;
    case kWorldMatrix:
        *pMatrix = shadow_.world;
        return D3D_OK;
    default:
        if (is_texture_matrix(State))
        {
            *pMatrix = shadow_.texture[State - D3DTS_TEXTURE0];
            return D3D_OK;
        }
        // SetTransform accepts these matrices without keeping them, so the answer is the identity
        // whatever was set.
        if (is_blend_matrix((DWORD)State))
        {
            *pMatrix = identity_matrix();
            return D3D_OK;
        }
        return invalid_call("IDirect3DDevice9::GetTransform", "transform type %lu", (unsigned long)State);
    }
}

// Accepts only a viewport that is not empty and lies wholly inside the back buffer, then marks
// both the GL viewport and the uniforms.
HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    static const char* const kMethod = "IDirect3DDevice9::SetViewport";
    if (!pViewport)
        return invalid_call(kMethod, "NULL viewport");
    const D3DVIEWPORT9& v = *pViewport;
    // The sums are made in 64 bits because 32 would wrap: X = 0xFFFFFFFF with Width = 2 would come
    // to 1 and pass. Touching the edge is fine: on an 800 wide back buffer, X = 400 with Width =
    // 400 passes and 401 does not.
    if (v.Width == 0 || v.Height == 0 || (uint64_t)v.X + v.Width > bb_width_ || (uint64_t)v.Y + v.Height > bb_height_)
        return invalid_call(kMethod, "%lux%lu at (%lu, %lu) is empty or leaves the %ux%u back buffer",
                            (unsigned long)v.Width, (unsigned long)v.Height, (unsigned long)v.X, (unsigned long)v.Y,
                            bb_width_, bb_height_);
    // Written as negated comparisons so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(v.MinZ >= 0.0f) || !(v.MaxZ <= 1.0f))
        return invalid_call(kMethod, "depth range %g to %g leaves 0 to 1", v.MinZ, v.MaxZ);
    shadow_.viewport = v;
    dirty_.viewport = true;
    ++dirty_.uniforms;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return invalid_call("IDirect3DDevice9::GetViewport", "NULL viewport");
    *pViewport = shadow_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return invalid_call("IDirect3DDevice9::SetMaterial", "NULL material");
    // Copied whole, so the caller may reuse its structure after the call.
    shadow_.material = *pMaterial;
    ++dirty_.uniforms;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return invalid_call("IDirect3DDevice9::GetMaterial", "NULL material");
    *pMaterial = shadow_.material;
    return D3D_OK;
}

// Stores the light without switching it on; that is left to LightEnable.
HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9* pLight)
{
    static const char* const kMethod = "IDirect3DDevice9::SetLight";
    if (!pLight)
        return invalid_call(kMethod, "NULL light");
    if (Index >= kMaxLights)
        return invalid_call(kMethod, "index %lu is not below %lu", (unsigned long)Index, (unsigned long)kMaxLights);
    // The valid types run from 1 (point) to 3 (directional), so a structure left zeroed is
    // refused.
    if (pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL)
        return invalid_call(kMethod, "light type %d", (int)pLight->Type);
    // Stored in world space as given; the view in force at each draw moves it into camera space.
    shadow_.lights[Index] = *pLight;
    shadow_.light_set[Index] = true;
    // A light that is off has no part in the program key. If it is enabled later, LightEnable
    // raises the flag then.
    if (shadow_.light_enabled[Index])
        dirty_.program_key = true;
    ++dirty_.uniforms;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD Index, D3DLIGHT9* pLight)
{
    static const char* const kMethod = "IDirect3DDevice9::GetLight";
    if (!pLight)
        return invalid_call(kMethod, "NULL light");
    if (Index >= kMaxLights)
        return invalid_call(kMethod, "index %lu is not below %lu", (unsigned long)Index, (unsigned long)kMaxLights);
    // Either SetLight or LightEnable makes a light readable, even a LightEnable call that passes
    // FALSE.
    if (!shadow_.light_set[Index])
        return invalid_call(kMethod, "light %lu was never set", (unsigned long)Index);
    *pLight = shadow_.lights[Index];
    return D3D_OK;
}

// Enabling an index that was never set first gives it a default light, so an enabled light always
// has contents.
HRESULT Device::LightEnable(DWORD Index, BOOL Enable)
{
    if (Index >= kMaxLights)
        return invalid_call("IDirect3DDevice9::LightEnable", "index %lu is not below %lu", (unsigned long)Index,
                            (unsigned long)kMaxLights);
    if (!shadow_.light_set[Index])
    {
        // Direct3D's default light: white directional along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        shadow_.lights[Index] = light;
        shadow_.light_set[Index] = true;
    }
    // Reduced to a bool so that two different nonzero values of BOOL count as the same setting.
    bool enable = Enable != FALSE;
    // Repeating the current setting raises nothing, which spares a new program choice.
    if (shadow_.light_enabled[Index] != enable)
    {
        shadow_.light_enabled[Index] = enable;
        dirty_.program_key = true;
        ++dirty_.uniforms;
    }
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    static const char* const kMethod = "IDirect3DDevice9::GetLightEnable";
    if (!pEnable)
        return invalid_call(kMethod, "NULL result pointer");
    if (Index >= kMaxLights)
        return invalid_call(kMethod, "index %lu is not below %lu", (unsigned long)Index, (unsigned long)kMaxLights);
    *pEnable = shadow_.light_enabled[Index] ? TRUE : FALSE;
    return D3D_OK;
}

// Does not sort states by what they affect: any real change marks the raster state, the program
// key and the uniforms together.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // The cast to DWORD turns a negative enum value into a large number, so this one test guards
    // both ends of the array.
    if ((DWORD)State >= kRenderStateCount)
        return invalid_call("IDirect3DDevice9::SetRenderState", "state %lu is not below %lu", (unsigned long)State,
                            (unsigned long)kRenderStateCount);
    // Since a change marks so much, setting a state to the value it already has is dropped here.
    if (shadow_.render_states[State] == Value)
        return D3D_OK;
    shadow_.render_states[State] = Value;
    dirty_.raster = true;
    dirty_.program_key = true;
    ++dirty_.uniforms;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    static const char* const kMethod = "IDirect3DDevice9::GetRenderState";
    if (!pValue)
        return invalid_call(kMethod, "NULL value pointer");
    if ((DWORD)State >= kRenderStateCount)
        return invalid_call(kMethod, "state %lu is not below %lu", (unsigned long)State,
                            (unsigned long)kRenderStateCount);
    *pValue = shadow_.render_states[State];
    return D3D_OK;
}

// An empty stage is not an error: the result is null with D3D_OK.
HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    static const char* const kMethod = "IDirect3DDevice9::GetTexture";
    if (!ppTexture)
        return invalid_call(kMethod, "NULL texture pointer");
    if (Stage >= kMaxTextureStages)
        return invalid_call(kMethod, "stage %lu is not below %lu", (unsigned long)Stage,
                            (unsigned long)kMaxTextureStages);
    *ppTexture = textures_[Stage];
    // The caller owns this reference and must release it; it is separate from the one the binding
    // holds.
    if (textures_[Stage])
        textures_[Stage]->AddRef();
    return D3D_OK;
}

// Null clears the stage. On a released device a texture is quietly not bound and the call still
// returns D3D_OK.
HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    if (Stage >= kMaxTextureStages)
        return invalid_call("IDirect3DDevice9::SetTexture", "stage %lu is not below %lu", (unsigned long)Stage,
                            (unsigned long)kMaxTextureStages);
    // Every texture of this layer is a Texture; the base interface is what the API passes around.
    bind_texture_stage(Stage, static_cast<Texture*>(pTexture));
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    static const char* const kMethod = "IDirect3DDevice9::GetTextureStageState";
    if (!pValue)
        return invalid_call(kMethod, "NULL value pointer");
    // Both indices are checked before the two-dimensional array is read.
    if (Stage >= kMaxTextureStages || (DWORD)Type >= kTextureStageStateCount)
        return invalid_call(kMethod, "stage %lu, state %lu: not below %lu and %lu", (unsigned long)Stage,
                            (unsigned long)Type, (unsigned long)kMaxTextureStages,
                            (unsigned long)kTextureStageStateCount);
    *pValue = shadow_.stage_states[Stage][Type];
    return D3D_OK;
}

// The value itself is not checked: whatever DWORD is given is stored and read back unchanged.
HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= kMaxTextureStages || (DWORD)Type >= kTextureStageStateCount)
        return invalid_call("IDirect3DDevice9::SetTextureStageState", "stage %lu, state %lu: not below %lu and %lu",
                            (unsigned long)Stage, (unsigned long)Type, (unsigned long)kMaxTextureStages,
                            (unsigned long)kTextureStageStateCount);
    if (shadow_.stage_states[Stage][Type] == Value)
        return D3D_OK;
    shadow_.stage_states[Stage][Type] = Value;
    // Other stages keep their values for GetTextureStageState but do not touch the program key, as
    // with bind_texture_stage.
    if (Stage == 0)
        dirty_.program_key = true;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    static const char* const kMethod = "IDirect3DDevice9::GetSamplerState";
    if (!pValue)
        return invalid_call(kMethod, "NULL value pointer");
    if (Sampler >= kMaxSamplers || (DWORD)Type >= kSamplerStateCount)
        return invalid_call(kMethod, "sampler %lu, state %lu: not below %lu and %lu", (unsigned long)Sampler,
                            (unsigned long)Type, (unsigned long)kMaxSamplers, (unsigned long)kSamplerStateCount);
    *pValue = shadow_.sampler_states[Sampler][Type];
    return D3D_OK;
}

// Works like SetTextureStageState but raises the sampler flag, not the program key, so a new
// filter or address mode asks for no other program.
HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (Sampler >= kMaxSamplers || (DWORD)Type >= kSamplerStateCount)
        return invalid_call("IDirect3DDevice9::SetSamplerState", "sampler %lu, state %lu: not below %lu and %lu",
                            (unsigned long)Sampler, (unsigned long)Type, (unsigned long)kMaxSamplers,
                            (unsigned long)kSamplerStateCount);
    if (shadow_.sampler_states[Sampler][Type] == Value)
        return D3D_OK;
    shadow_.sampler_states[Sampler][Type] = Value;
    // Only sampler 0 has a flag to raise; changes to the others are stored and can be read back.
    if (Sampler == 0)
        dirty_.sampler = true;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF)
{
    if (fvf_ != FVF)
    {
        fvf_ = FVF;
        // The vertex layout follows from the FVF, so a new one makes the layout set up before it
        // stale.
        stream_layout_valid_ = false;
    }
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF)
{
    if (!pFVF)
        return invalid_call("IDirect3DDevice9::GetFVF", "NULL FVF pointer");
    *pFVF = fvf_;
    return D3D_OK;
}

// For stream 0, stores buffer, offset and stride together. Null unbinds the buffer, but the offset
// and stride given with it are still stored.
HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride)
{
    static const char* const kMethod = "IDirect3DDevice9::SetStreamSource";
    if (StreamNumber >= kMaxStreams)
        return invalid_call(kMethod, "stream %u is not below %lu", StreamNumber, (unsigned long)kMaxStreams);
    // Clearing a higher stream is accepted because those streams are always empty.
    if (StreamNumber != 0)
    {
        // One stream is all this device draws from.
        if (pStreamData)
            return invalid_call(kMethod, "only stream 0 takes a buffer, not stream %u", StreamNumber);
        return D3D_OK;
    }
    bind_stream(static_cast<VertexBuffer*>(pStreamData));
    stream_offset_ = OffsetInBytes;
    stream_stride_ = Stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride)
{
    static const char* const kMethod = "IDirect3DDevice9::GetStreamSource";
    // All three results are required; none is written if one pointer is null.
    if (!ppStreamData || !pOffsetInBytes || !pStride)
        return invalid_call(kMethod, "NULL result pointer");
    if (StreamNumber >= kMaxStreams)
        return invalid_call(kMethod, "stream %u is not below %lu", StreamNumber, (unsigned long)kMaxStreams);
    // Agrees with SetStreamSource: a higher stream never holds a buffer, so null and zeros are the
    // true answer.
    if (StreamNumber != 0)
    {
        *ppStreamData = nullptr;
        *pOffsetInBytes = *pStride = 0;
        return D3D_OK;
    }
    *ppStreamData = stream_;
    // As in GetTexture, the caller receives its own reference and must release it.
    if (stream_)
        stream_->AddRef();
    *pOffsetInBytes = stream_offset_;
    *pStride = stream_stride_;
    return D3D_OK;
}

} // namespace platform::d3d9
