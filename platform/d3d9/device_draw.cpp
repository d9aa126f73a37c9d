// The device's draws: argument and stream checks, the vertices each draw reads, and the state handed to the backend.
#include "d3d9/device.h"
#include "d3d9/refuse.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cstdint>

namespace platform::d3d9
{
namespace
{

// Vertices `primitives` primitives of `type` take; 0 for a type the device does not draw.
UINT vertex_count(D3DPRIMITIVETYPE type, UINT primitives)
{
    // Four triangles take 12 vertices as a list but 6 as a strip or fan, where each one after the
    // first adds a single vertex. Strips and fans give 1 or 2 even for no primitives, so the draws
    // return on a zero count before they ask.
    switch (type)
    {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

bool drawable(D3DPRIMITIVETYPE type)
{
    // Relies on the six primitive types having consecutive values; the range must match the cases
    // of vertex_count.
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

} // namespace

backend::DrawState Device::draw_state()
{
    // The state points at the device's own shadow and dirty flags instead of copying them, so each
    // draw builds it afresh for its backend call. A null program stands for fixed function.
    backend::DrawState state;
    state.shadow = &shadow_;
    state.dirty = &dirty_;
    state.texture = textures_[0] ? textures_[0]->gpu_texture() : backend::TextureId::None;
    state.program = pass_ ? pass_->gl : nullptr;
    return state;
}

void Device::upload_dirty_blocks()
{
    // Blocks of other programs keep their dirty ranges until their program is the pass of a draw.
    if (!pass_ || !pass_->gl)
        return;
    // Only the bytes that changed: a character's draw changes a few vectors of a block that mostly holds its
    // bone palette.
    for (auto& block : pass_->blocks)
    {
        if (block->dirty_end <= block->dirty_begin)
            continue;
        // The same offset serves source and destination: a range of 32 to 112 sends 80 bytes from
        // byte 32 of the copy to byte 32 of the block.
        backend::upload_block(context_, pass_->gl, block->binding, block->dirty_begin,
                              block->bytes.data() + block->dirty_begin, block->dirty_end - block->dirty_begin);
        // Emptying the range makes the next write_block start a new one.
        block->dirty_begin = block->dirty_end = 0;
    }
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    static const char* const kMethod = "IDirect3DDevice9::DrawPrimitive";
    // A detached device succeeds before any argument is looked at, so even a bad call is not
    // refused.
    if (!attached_)
        return D3D_OK;
    if (!drawable(PrimitiveType))
        return invalid_call(kMethod, "primitive type %d", (int)PrimitiveType);
    if (!stream_ || stream_stride_ == 0)
        return invalid_call(kMethod, "stream 0 has no buffer or a stride of 0");
    if (fvf_ == 0)
        return invalid_call(kMethod, "no FVF is set");
    // Tested after the state checks, so an empty draw without a buffer or FVF is still refused.
    if (PrimitiveCount == 0)
        return D3D_OK;
    const UINT count = vertex_count(PrimitiveType, PrimitiveCount);
    // The sum is widened to 64 bits so that large arguments can't wrap it below the size. With
    // offset 48, stride 24, start 4 and two listed triangles, the draw ends at 48 + (4 + 6) * 24 =
    // 288, which a 288-byte buffer just holds.
    if ((uint64_t)stream_offset_ + ((uint64_t)StartVertex + count) * stream_stride_ > stream_->size())
        return invalid_call(kMethod, "vertices %u to %u of stride %u from offset %u run past the buffer's %u bytes",
                            StartVertex, StartVertex + count - 1, stream_stride_, stream_offset_, stream_->size());
    if (!gl_usable() || stream_->gpu_buffer() == backend::BufferId::None)
        return D3D_OK;
    // The decoded layout is kept between draws; whatever changes fvf_ has to clear this flag, or
    // vertices would be read with the old layout.
    if (!stream_layout_valid_)
    {
        stream_layout_ = decode_fvf(fvf_);
        stream_layout_valid_ = true;
    }
    flush_deferred();
    upload_dirty_blocks();
    // For triangle lists the buffer itself chooses the source; other types read its GL buffer
    // directly.
    const backend::StreamSource source =
        PrimitiveType == D3DPT_TRIANGLELIST
            ? stream_->list_source(stream_offset_, stream_stride_)
            : backend::StreamSource{stream_->gpu_buffer(), stream_offset_, stream_stride_};
    if (!backend::draw_stream(context_, draw_state(), stream_layout_, source, PrimitiveType, StartVertex, count))
        return invalid_call(kMethod, "no program for this state (see the GL log above)");
    return D3D_OK;
}

HRESULT Device::draw_user(const char* method, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count,
                          const void* vertices, UINT stride, const void* indices, UINT /*claimed_vertices*/,
                          bool indices32)
{
    // Shared by both UP draws and the bridge's draw_user_primitives, hence the FVF comes as an
    // argument and stream 0 is left to the callers.
    if (!attached_)
        return D3D_OK;
    if (!drawable(type))
        return invalid_call(method, "primitive type %d", (int)type);
    if (!vertices || stride == 0)
        return invalid_call(method, "NULL vertices or a stride of 0");
    if (fvf == 0)
        return invalid_call(method, "no FVF is set");
    // Returning here also keeps the index scan from reading two indices for an empty strip.
    if (primitive_count == 0)
        return D3D_OK;
    if (!gl_usable())
        return D3D_OK;
    const UINT count = vertex_count(type, primitive_count);
    // Decoded for each call, not taken from stream_layout_, because this FVF may differ from the
    // device's.
    const VertexLayout layout = decode_fvf(fvf);
    UINT vertex_total = count;
    if (indices)
    {
        // The vertices an indexed draw reads are those up to its largest index: copying only those never reads
        // past the caller's array, whatever vertex count it claims.
        UINT largest = 0;
        for (UINT i = 0; i < count; ++i)
            largest = std::max(largest, indices32 ? ((const uint32_t*)indices)[i] : ((const uint16_t*)indices)[i]);
        // Indices 0, 1, 2, 2, 1, 3 give 3 + 1 = 4 vertices, so a stride of 20 copies 80 bytes
        // although count is 6.
        vertex_total = largest + 1;
    }
    flush_deferred();
    upload_dirty_blocks();
    if (!backend::draw_user(context_, draw_state(), layout, vertices, (size_t)vertex_total * stride, stride, type,
                            count, indices, indices32))
        return invalid_call(method, "no program for this state (see the GL log above)");
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                                UINT VertexStreamZeroStride)
{
    HRESULT hr = draw_user("IDirect3DDevice9::DrawPrimitiveUP", fvf_, PrimitiveType, PrimitiveCount,
                           pVertexStreamZeroData, VertexStreamZeroStride, nullptr, 0, false);
    // As in Direct3D, a user-pointer draw leaves stream 0 unset.
    if (SUCCEEDED(hr))
    {
        // This also happens when nothing was drawn, as an empty draw or unusable GL returns
        // D3D_OK; a refused call keeps the stream.
        bind_stream(nullptr);
        stream_offset_ = stream_stride_ = 0;
    }
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT NumVertices, UINT PrimitiveCount,
                                       const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    // Has to be caught here, since draw_user takes NULL indices for a non-indexed draw.
    if (!pIndexData)
        return invalid_call("IDirect3DDevice9::DrawIndexedPrimitiveUP", "NULL indices");
    if (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32)
        return invalid_call("IDirect3DDevice9::DrawIndexedPrimitiveUP", "index format %d", (int)IndexDataFormat);
    HRESULT hr = draw_user("IDirect3DDevice9::DrawIndexedPrimitiveUP", fvf_, PrimitiveType, PrimitiveCount,
                           pVertexStreamZeroData, VertexStreamZeroStride, pIndexData, NumVertices,
                           IndexDataFormat == D3DFMT_INDEX32);
    if (SUCCEEDED(hr))
    {
        bind_stream(nullptr);
        stream_offset_ = stream_stride_ = 0;
    }
    return hr;
}

HRESULT Device::draw_screen_triangles(IDirect3DBaseTexture9* texture, const ScreenVertex* vertices, UINT count,
                                      bool linear_filter)
{
    if (!vertices)
        return invalid_call("draw_screen_triangles", "NULL vertices");
    // Seven vertices are refused, six make two triangles; zero passes and ends at the next test.
    if (count % 3 != 0)
        return invalid_call("draw_screen_triangles", "%u vertices are no whole triangles", count);
    if (count == 0 || !gl_usable())
        return D3D_OK;
    // Every texture of this layer is a Texture.
    Texture* t = static_cast<Texture*>(texture);
    flush_deferred();
    backend::draw_screen(context_, t ? t->gpu_texture() : backend::TextureId::None, vertices, count, linear_filter);
    // Nothing of the shadow changed; GL now differs from it.
    invalidate_gl_state();
    return D3D_OK;
}

} // namespace platform::d3d9
