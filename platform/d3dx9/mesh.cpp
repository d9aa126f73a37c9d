// ID3DXMesh: vertices, 16-bit indices and face attributes kept on the CPU, drawn through the device's user-geometry
// entry, which draws with the device's state as if the mesh's FVF and buffers were set and leaves the device's own
// FVF and stream alone.
#include "common/com_object.h"
#include "d3d9/device_bridge.h"
#include "d3dx9/box_geometry.h"
#include "d3dx9/held_device.h"
#include "d3dx9/refuse.h"

#include <algorithm>
#include <cstring>
#include <d3dx9shape.h>
#include <map>
#include <new>
#include <vector>

namespace platform::d3dx9
{
namespace
{

constexpr DWORD kNoNeighbour = 0xFFFFFFFFu;

class Mesh final : public common::ComObject<ID3DXMesh>
{
  public:
    static constexpr const char* kCreator = "D3DXCreateBox";

    Mesh(IDirect3DDevice9* device, DWORD fvf, std::vector<BYTE> vertices, std::vector<uint16_t> indices)
        : device_(device), fvf_(fvf), stride_(D3DXGetFVFVertexSize(fvf)), vertices_(std::move(vertices)),
          indices_(std::move(indices)), attributes_(indices_.size() / 3, 0)
    {
    }

    HRESULT DrawSubset(DWORD attribute) override
    {
        if (dirty_)
            rebuild_subsets();
        const auto subset = subsets_.find(attribute);
        if (subset == subsets_.end() || subset->second.empty())
            return D3D_OK; // an empty subset draws nothing
        return platform::d3d9::draw_user_primitives(device_.get(), fvf_, D3DPT_TRIANGLELIST,
                                                    UINT(subset->second.size() / 3), vertices_.data(), stride_,
                                                    subset->second.data(), GetNumVertices(), false);
    }

    DWORD GetNumFaces() override
    {
        return DWORD(attributes_.size());
    }
    DWORD GetNumVertices() override
    {
        return DWORD(vertices_.size() / stride_);
    }
    DWORD GetFVF() override
    {
        return fvf_;
    }
    DWORD GetNumBytesPerVertex() override
    {
        return stride_;
    }
    DWORD GetOptions() override
    {
        return D3DXMESH_MANAGED;
    }
    HRESULT GetDevice(IDirect3DDevice9** out) override
    {
        return device_.hand_out(out, "ID3DXMesh::GetDevice");
    }

    HRESULT LockVertexBuffer(DWORD, LPVOID* data) override
    {
        if (!data)
            return invalid_call("ID3DXMesh::LockVertexBuffer", "NULL data pointer");
        *data = vertices_.data();
        return D3D_OK;
    }
    HRESULT UnlockVertexBuffer() override
    {
        return D3D_OK; // the vertices are read straight from the CPU copy at each draw
    }
    HRESULT LockIndexBuffer(DWORD, LPVOID* data) override
    {
        if (!data)
            return invalid_call("ID3DXMesh::LockIndexBuffer", "NULL data pointer");
        *data = indices_.data();
        return D3D_OK;
    }
    HRESULT UnlockIndexBuffer() override
    {
        dirty_ = true;
        return D3D_OK;
    }
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override
    {
        if (!data)
            return invalid_call("ID3DXMesh::LockAttributeBuffer", "NULL data pointer");
        *data = attributes_.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override
    {
        dirty_ = true;
        return D3D_OK;
    }

    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override
    {
        if (!size)
            return invalid_call("ID3DXMesh::GetAttributeTable", "NULL size pointer");
        // Faces are kept in their own order; a subset's range is only meaningful when its faces are contiguous,
        // which holds for the box (one subset).
        std::map<DWORD, D3DXATTRIBUTERANGE> ranges;
        for (DWORD face = 0; face < attributes_.size(); ++face)
        {
            auto [it, fresh] = ranges.try_emplace(attributes_[face]);
            D3DXATTRIBUTERANGE& r = it->second;
            if (fresh)
                r = {attributes_[face], face, 0, 0, 0};
            ++r.FaceCount;
        }
        for (auto& [id, r] : ranges)
        {
            DWORD low = kNoNeighbour, high = 0;
            for (DWORD i = r.FaceStart * 3; i < (r.FaceStart + r.FaceCount) * 3 && i < indices_.size(); ++i)
            {
                low = std::min<DWORD>(low, indices_[i]);
                high = std::max<DWORD>(high, indices_[i]);
            }
            r.VertexStart = low == kNoNeighbour ? 0 : low;
            r.VertexCount = low == kNoNeighbour ? 0 : high - low + 1;
        }
        if (table)
        {
            DWORD i = 0;
            for (auto& [id, r] : ranges)
                if (i < *size)
                    table[i++] = r;
        }
        *size = DWORD(ranges.size());
        return D3D_OK;
    }

    // Three neighbours per face: the face across each edge (a, b), (b, c), (c, a), found by shared indices.
    std::vector<DWORD> adjacency() const
    {
        std::vector<DWORD> out(indices_.size(), kNoNeighbour);
        std::map<std::pair<uint16_t, uint16_t>, DWORD> edge_owner;
        const DWORD faces = DWORD(indices_.size() / 3);
        for (DWORD f = 0; f < faces; ++f)
            for (int e = 0; e < 3; ++e)
                edge_owner[{indices_[3 * f + e], indices_[3 * f + (e + 1) % 3]}] = f;
        for (DWORD f = 0; f < faces; ++f)
            for (int e = 0; e < 3; ++e)
            {
                const auto it = edge_owner.find({indices_[3 * f + (e + 1) % 3], indices_[3 * f + e]});
                if (it != edge_owner.end())
                    out[3 * f + e] = it->second;
            }
        return out;
    }

  private:
    // The index list of each subset; indices past the vertices are dropped with their triangle, so that damaged
    // data draws less instead of reading beyond the vertices.
    void rebuild_subsets()
    {
        subsets_.clear();
        const DWORD vertex_count = GetNumVertices();
        for (DWORD face = 0; face < attributes_.size(); ++face)
        {
            const uint16_t* corners = &indices_[3 * size_t(face)];
            if (corners[0] >= vertex_count || corners[1] >= vertex_count || corners[2] >= vertex_count)
                continue;
            std::vector<uint16_t>& list = subsets_[attributes_[face]];
            list.insert(list.end(), corners, corners + 3);
        }
        dirty_ = false;
    }

    HeldDevice device_;
    DWORD fvf_;
    DWORD stride_;
    std::vector<BYTE> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<DWORD> attributes_;

    std::map<DWORD, std::vector<uint16_t>> subsets_; // attribute -> its triangles' indices
    bool dirty_ = true;                              // indices or attributes changed since subsets_ was built
};

} // namespace
} // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateBox(IDirect3DDevice9* pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency)
{
    using namespace platform::d3dx9;
    if (ppMesh)
        *ppMesh = nullptr;
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    if (!pDevice || !ppMesh)
        return invalid_call(Mesh::kCreator, "NULL %s", pDevice ? "mesh pointer" : "device");
    if (Width < 0 || Height < 0 || Depth < 0)
        return invalid_call(Mesh::kCreator, "a negative size %g x %g x %g", Width, Height, Depth);
    const BoxGeometry box = make_box(Width, Height, Depth);
    std::vector<BYTE> vertices(box.vertices.size() * sizeof(PositionNormal));
    std::memcpy(vertices.data(), box.vertices.data(), vertices.size());
    ID3DXMesh* made = nullptr;
    HRESULT hr = create_held<Mesh>(pDevice, &made, D3DFVF_XYZ | D3DFVF_NORMAL, std::move(vertices), box.indices);
    if (FAILED(hr))
        return hr;
    auto* mesh = static_cast<Mesh*>(made);
    if (ppAdjacency)
    {
        const std::vector<DWORD> adjacency = mesh->adjacency();
        hr = D3DXCreateBuffer(DWORD(adjacency.size() * sizeof(DWORD)), ppAdjacency);
        if (FAILED(hr))
        {
            mesh->Release();
            return hr;
        }
        std::memcpy((*ppAdjacency)->GetBufferPointer(), adjacency.data(), adjacency.size() * sizeof(DWORD));
    }
    *ppMesh = mesh;
    return D3D_OK;
}
