// The capabilities this layer reports, and their override from PLATFORM_D3D9_CAPS or a test.
#include "d3d9/caps.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform::d3d9
{

namespace
{

// Fills a D3DCAPS9 with fixed values and the given texture limit, then lets an override replace
// four of them. The override comes from the environment on first use, unless set_caps_override or
// clear_caps_override ran before that; either one settles it without the environment being read.
// One mutex guards loading and replacing the shared copy.
std::mutex g_caps_mutex;
bool g_caps_loaded = false;
CapsOverride g_caps;

// Turns text such as "vs=0xFFFE0101,ps=0" into an override: here the vertex shader version becomes
// 0xFFFE0101, the pixel shader version 0, and the other two fields stay unset, so fill_caps keeps
// its defaults for them. Null or empty text leaves all four unset. Items without '=' and unknown
// keys are skipped, and the last of a repeated key wins.
CapsOverride parse_caps(const char* text)
{
    CapsOverride out;
    if (!text || !*text)
        return out;
    std::string s(text);
    size_t pos = 0;
    while (pos < s.size())
    {
        size_t end = s.find(',', pos);
        if (end == std::string::npos)
            end = s.size();
        std::string item = s.substr(pos, end - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos)
        {
            std::string key = item.substr(0, eq);
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. A value without
            // digits gives 0, which still counts as set and replaces the default.
            DWORD value = (DWORD)std::strtoul(item.c_str() + eq + 1, nullptr, 0);
            if (key == "vp")
                out.vertex_processing_caps = value;
            else if (key == "vs")
                out.vertex_shader_version = value;
            else if (key == "ps")
                out.pixel_shader_version = value;
            else if (key == "vsconst")
                out.max_vertex_shader_const = value;
        }
        pos = end + 1;
    }
    return out;
}

} // namespace

const CapsOverride& caps_override()
{
    std::lock_guard<std::mutex> lock(g_caps_mutex);
    if (!g_caps_loaded)
    {
        g_caps = parse_caps(std::getenv("PLATFORM_D3D9_CAPS"));
        g_caps_loaded = true;
    }
    return g_caps;
}

void set_caps_override(const CapsOverride& value)
{
    std::lock_guard<std::mutex> lock(g_caps_mutex);
    g_caps = value;
    g_caps_loaded = true;
}

void clear_caps_override()
{
    std::lock_guard<std::mutex> lock(g_caps_mutex);
    g_caps = CapsOverride{};
    // Marked as loaded although empty, so the next caps_override returns no overrides instead of
    // reading the environment again.
    g_caps_loaded = true;
}

void fill_caps(D3DCAPS9& caps, DWORD max_texture_size)
{
    // Every capability not assigned below is reported as 0, that is, as unsupported or absent.
    std::memset(&caps, 0, sizeof caps);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    caps.MaxTextureWidth = max_texture_size;
    caps.MaxTextureHeight = max_texture_size;
    caps.MaxTextureBlendStages = 1;
    caps.MaxSimultaneousTextures = 1;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.NumSimultaneousRTs = 1;
    caps.MaxPointSize = 1.0f;

    // Applied after the defaults, because value_or falls back to what the field already holds. An
    // override replaces the whole value: for "vp" the given bits stand alone and are not merged
    // with the default flags.
    const CapsOverride& o = caps_override();
    caps.VertexProcessingCaps = o.vertex_processing_caps.value_or(caps.VertexProcessingCaps);
    caps.VertexShaderVersion = o.vertex_shader_version.value_or(caps.VertexShaderVersion);
    caps.PixelShaderVersion = o.pixel_shader_version.value_or(caps.PixelShaderVersion);
    caps.MaxVertexShaderConst = o.max_vertex_shader_const.value_or(caps.MaxVertexShaderConst);
}

} // namespace platform::d3d9
