// Capabilities the Direct3D object reports, with the override that lets tests reach the software
// vertex-processing road and the shader-version refusals of the engine.
#pragma once

#include <d3d9.h>
#include <optional>

namespace platform::d3d9
{

// Each field that holds a value replaces the real one.
struct CapsOverride
{
    std::optional<DWORD> vertex_processing_caps;
    std::optional<DWORD> vertex_shader_version;
    std::optional<DWORD> pixel_shader_version;
    std::optional<DWORD> max_vertex_shader_const;
};

// Read once from PLATFORM_D3D9_CAPS ("vp=0,vs=0xFFFE0101,ps=0xFFFF0100,vsconst=96"; absent keys keep the real value)
// unless a test set one through set_caps_override first.
const CapsOverride& caps_override();
void set_caps_override(const CapsOverride& value);
void clear_caps_override();

// The whole D3DCAPS9 as this layer reports it, for a context whose maximum texture size is given.
void fill_caps(D3DCAPS9& caps, DWORD max_texture_size);

} // namespace platform::d3d9
