// The device's shadow of everything the API can set, and which parts of it changed since GL last saw them.
#pragma once

#include <cstdint>
#include <cstring>
#include <d3d9.h>

namespace platform::d3d9
{

// Sizes of the device's state tables, as Direct3D 9 numbers its states.
constexpr DWORD kRenderStateCount = 256;                   // D3DRENDERSTATETYPE values below this are stored
constexpr DWORD kMaxLights = 8;                            // lights 0 to 7
constexpr DWORD kMaxTextureStages = 8;                     // texture stages and their textures
constexpr DWORD kTextureStageStateCount = 33;              // D3DTEXTURESTAGESTATETYPE 0 to D3DTSS_CONSTANT (32)
constexpr DWORD kMaxSamplers = 16;                         // sampler states are kept for samplers 0 to 15
constexpr DWORD kSamplerStateCount = 16;                   // D3DSAMPLERSTATETYPE values below this are stored
constexpr DWORD kMaxStreams = 16;                          // stream numbers the API accepts; only stream 0 draws
constexpr DWORD kWorldMatrix = D3DTS_WORLD;                // D3DTS_WORLDMATRIX(0), the only world matrix that draws
constexpr DWORD kLastWorldMatrix = D3DTS_WORLDMATRIX(255); // blending matrices: accepted, never used

// A float render or sampler state is stored as its bits.
inline DWORD dword_of(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float float_of(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline D3DMATRIX identity_matrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Set... stores here bit for bit and Get... reads back from here; GL never answers a Get.
struct ShadowState
{
    DWORD render_states[kRenderStateCount] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATRIX texture[kMaxTextureStages] = {}; // D3DTS_TEXTURE0 to 7
    D3DVIEWPORT9 viewport{};
    D3DMATERIAL9 material{};
    D3DLIGHT9 lights[kMaxLights] = {}; // world space, as given
    bool light_set[kMaxLights] = {};   // given to SetLight, or the default light installed by LightEnable
    bool light_enabled[kMaxLights] = {};
    DWORD stage_states[kMaxTextureStages][kTextureStageStateCount] = {};
    DWORD sampler_states[kMaxSamplers][kSamplerStateCount] = {};
};

// What changed in the shadow since the backend last applied it. Set... raises flags; the backend lowers them as it
// applies that part at a draw.
struct DirtyState
{
    bool raster = true;  // depth, culling, fill mode, blending, colour writes (render states)
    bool sampler = true; // sampler 0
    bool viewport = true;
    bool program_key = true; // anything that changes the fixed-function program's code
    // Advanced by every change the fixed-function uniforms read; each program remembers the one it last uploaded.
    uint64_t uniforms = 1;

    void everything()
    {
        raster = sampler = viewport = program_key = true;
        ++uniforms;
    }
};

} // namespace platform::d3d9
