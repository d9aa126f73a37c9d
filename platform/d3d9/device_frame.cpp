// The device's queries and frame: scenes, Clear, Present (with the capture hook) and read-back.
#include "d3d9/caps.h"
#include "d3d9/device.h"
#include "d3d9/diagnostics/frame_capture.h"
#include "d3d9/direct3d.h"
#include "d3d9/refuse.h"

#include <algorithm>

namespace platform::d3d9
{

// Answers the device's queries and carries a frame from BeginScene to Present. The in_scene_ flag
// ties the scene calls together: scenes can't nest, and Present is refused until EndScene has
// closed the open one. Clear, Present, read_back and wait_for_gpu do their GL work only while
// gl_usable() holds. Otherwise Clear and Present still refuse bad calls but report success, and
// read_back returns false.
HRESULT Device::TestCooperativeLevel()
{
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (!ppD3D9)
        return invalid_call("IDirect3DDevice9::GetDirect3D", "NULL result pointer");
    // The caller receives a reference of its own and has to release it.
    d3d_->AddRef();
    *ppD3D9 = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (!pCaps)
        return invalid_call("IDirect3DDevice9::GetDeviceCaps", "NULL caps pointer");
    fill_caps(*pCaps, max_texture_size_);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    if (iSwapChain != 0)
        return invalid_call("IDirect3DDevice9::GetDisplayMode", "swap chain %u: the device has only 0", iSwapChain);
    return d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, pMode);
}

HRESULT Device::BeginScene()
{
    if (in_scene_)
        return invalid_call("IDirect3DDevice9::BeginScene", "a scene is already open");
    in_scene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!in_scene_)
        return invalid_call("IDirect3DDevice9::EndScene", "no scene is open");
    in_scene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    static const char* const kMethod = "IDirect3DDevice9::Clear";
    if (Count && !pRects)
        return invalid_call(kMethod, "%lu rectangles but a NULL array", (unsigned long)Count);
    if (!(Flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return invalid_call(kMethod, "flags 0x%lx name no buffer", (unsigned long)Flags);
    if (!gl_usable())
        return D3D_OK;
    flush_deferred();
    backend::ClearValues values;
    values.colour = (Flags & D3DCLEAR_TARGET) != 0;
    values.depth = (Flags & D3DCLEAR_ZBUFFER) != 0;
    values.stencil = (Flags & D3DCLEAR_STENCIL) != 0;
    values.colour_value = Color;
    // Z is clamped to 0..1, so 1.5 becomes 1; a NaN becomes 0, because max keeps its first
    // argument when the comparison fails.
    values.depth_value = std::min(1.0f, std::max(0.0f, Z));
    values.stencil_value = Stencil;
    // Clear touches the viewport only, or the given rectangles inside it (screen coordinates, y down).
    const D3DVIEWPORT9& v = shadow_.viewport;
    std::vector<backend::PixelRect> rects;
    // Intersects a rectangle with the viewport and drops an empty result. With a 200 x 100
    // viewport at (100, 50), the rectangle (0, 0)-(150, 80) shrinks to (100, 50)-(150, 80).
    auto add = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max<LONG>(x1, (LONG)v.X);
        y1 = std::max<LONG>(y1, (LONG)v.Y);
        x2 = std::min<LONG>(x2, (LONG)(v.X + v.Width));
        y2 = std::min<LONG>(y2, (LONG)(v.Y + v.Height));
        if (x2 > x1 && y2 > y1)
            rects.push_back(backend::PixelRect{x1, y1, x2, y2});
    };
    // Without rectangles the whole back buffer is clipped the same way, which leaves the part of
    // the viewport that lies inside it.
    if (Count == 0)
        add(0, 0, (LONG)bb_width_, (LONG)bb_height_);
    for (DWORD i = 0; i < Count; ++i)
        add(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2);
    // The list may be empty here, when every rectangle missed the viewport.
    backend::clear(context_, values, rects.data(), rects.size(), dirty_);
    return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    if (in_scene_)
        return invalid_call("IDirect3DDevice9::Present", "a scene is open");
    if (!gl_usable())
        return D3D_OK;
    // The capture comes before the backend presents the frame. The counter moves only for presents
    // that get this far, so refused ones don't number a frame.
    diagnostics::capture_frame(this, ++frame_count_);
    backend::present(context_);
    return D3D_OK;
}

bool Device::read_back(std::vector<uint32_t>& argb, UINT& width, UINT& height)
{
    // The size is filled in before the GL test, so a caller gets it even on failure; argb is then
    // left as it was.
    width = bb_width_;
    height = bb_height_;
    if (!gl_usable())
        return false;
    backend::read_back(context_, argb);
    return true;
}

void Device::wait_for_gpu()
{
    if (gl_usable())
        backend::finish(context_);
}

} // namespace platform::d3d9
