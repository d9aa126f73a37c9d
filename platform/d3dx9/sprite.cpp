// ID3DXSprite: textured rectangles in back-buffer pixels, batched between Begin and End.
#include "common/com_object.h"
#include "d3d9/device_bridge.h"
#include "d3dx9/held_device.h"
#include "d3dx9/refuse.h"

#include <d3dx9core.h>
#include <vector>

namespace platform::d3dx9
{
namespace
{

using platform::d3d9::ScreenVertex;

// Queues textured quads on the CPU as two triangles each and hands them to the device bridge in
// batches that share one texture. Draw computes the corners, passes them through the current
// transform and appends six vertices; a change of texture, Flush or End sends what has gathered
// through flush_batch. Begin must come before Draw, Flush and End, and a second Begin is refused
// until End has run. The transform outlives a Begin/End pair, while the queue and its texture
// pointer are reset by each flush.
class Sprite final : public common::ComObject<ID3DXSprite>
{
  public:
    static constexpr const char* kCreator = "D3DXCreateSprite";

    explicit Sprite(IDirect3DDevice9* device) : device_(device)
    {
        // With the identity in place, sprites drawn before any SetTransform land at their plain
        // pixel positions.
        D3DXMatrixIdentity(&transform_);
    }

    HRESULT GetDevice(IDirect3DDevice9** out) override
    {
        return device_.hand_out(out, "ID3DXSprite::GetDevice");
    }

    HRESULT GetTransform(D3DXMATRIX* out) override
    {
        if (!out)
            return invalid_call("ID3DXSprite::GetTransform", "NULL matrix");
        *out = transform_;
        return D3D_OK;
    }

    HRESULT SetTransform(const D3DXMATRIX* transform) override
    {
        if (!transform)
            return invalid_call("ID3DXSprite::SetTransform", "NULL matrix");
        // Sprites already queued keep the transform they were drawn with: corners are transformed at Draw.
        transform_ = *transform;
        return D3D_OK;
    }

    // The screen-space path always blends SRCALPHA / INVSRCALPHA, which is what D3DXSPRITE_ALPHABLEND asks for;
    // the other flags (state saving, sorting, object space) have no meaning for it.
    HRESULT Begin(DWORD) override
    {
        if (begun_)
            return invalid_call("ID3DXSprite::Begin", "Begin again before End");
        begun_ = true;
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre, const D3DXVECTOR3* position,
                 D3DCOLOR colour) override
    {
        if (!begun_)
            return invalid_call("ID3DXSprite::Draw", "outside Begin and End");
        if (!texture)
            return invalid_call("ID3DXSprite::Draw", "NULL texture");
        D3DSURFACE_DESC desc;
        // The zero checks also protect the divisions by desc.Width and desc.Height below.
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
            return invalid_call("ID3DXSprite::Draw", "the texture has no level 0 to draw");
        RECT r = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        if (source)
            r = *source;
        // Returning here leaves the batch untouched, so an empty or inverted rectangle neither
        // flushes nor changes the current texture.
        if (r.right <= r.left || r.bottom <= r.top)
            return D3D_OK; // nothing to draw
        // One bridge call takes one texture, so the queued triangles must go out before another
        // takes its place. On the first Draw after a flush the pointer is null and flush_batch
        // finds nothing to send.
        if (texture != batch_texture_)
            flush_batch();
        batch_texture_ = texture;

        // The centre is subtracted before the transform, so it becomes the point that lands on the
        // position: position (100, 50) with centre (16, 16) puts the top-left corner at (84, 34).
        const float ox = (position ? position->x : 0.0f) - (centre ? centre->x : 0.0f);
        const float oy = (position ? position->y : 0.0f) - (centre ? centre->y : 0.0f);
        const float w = float(r.right - r.left), h = float(r.bottom - r.top);
        // Texel edges become fractions of level 0: left 64 and right 128 in a texture 256 wide
        // give u0 = 0.25 and u1 = 0.5.
        const float u0 = float(r.left) / desc.Width, u1 = float(r.right) / desc.Width;
        const float v0 = float(r.top) / desc.Height, v1 = float(r.bottom) / desc.Height;
        const ScreenVertex corners[4] = {corner(ox, oy, u0, v0, colour), corner(ox + w, oy, u1, v0, colour),
                                         corner(ox + w, oy + h, u1, v1, colour), corner(ox, oy + h, u0, v1, colour)};
        // Corners run top-left, top-right, bottom-right, bottom-left; both triangles share the
        // diagonal from 0 to 2.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order)
            batch_.push_back(corners[i]);
        return D3D_OK;
    }

    HRESULT Flush() override
    {
        if (!begun_)
            return invalid_call("ID3DXSprite::Flush", "outside Begin and End");
        return flush_batch();
    }

    HRESULT End() override
    {
        if (!begun_)
            return invalid_call("ID3DXSprite::End", "End without Begin");
        // The result is kept until begun_ is cleared, so a failed draw still closes the pair and
        // the next Begin is accepted.
        const HRESULT hr = flush_batch();
        begun_ = false;
        return hr;
    }

    // The queue is plain memory and the sprite creates no device resources, so there is nothing to
    // give up here or rebuild on reset.
    HRESULT OnLostDevice() override
    {
        return D3D_OK;
    }
    HRESULT OnResetDevice() override
    {
        return D3D_OK;
    }

  private:
    ScreenVertex corner(float x, float y, float u, float v, D3DCOLOR colour) const
    {
        const D3DXVECTOR3 p(x, y, 0);
        D3DXVECTOR4 out;
        // The point is taken as (x, y, 0, 1), so the matrix's translation row applies: x = 5 with
        // _11 = 2 and _41 = 10 gives 20. No division by w follows.
        D3DXVec3Transform(&out, &p, &transform_);
        return ScreenVertex{out.x, out.y, colour, u, v};
    }

    HRESULT flush_batch()
    {
        if (batch_.empty() || !batch_texture_)
        {
            batch_.clear();
            return D3D_OK;
        }
        // Point sampling keeps an untransformed picture texel-exact; a scaled or turned one is filtered.
        const bool linear =
            !(transform_._12 == 0 && transform_._21 == 0 && (transform_._11 == 1 || transform_._11 == -1) &&
              (transform_._22 == 1 || transform_._22 == -1));
        const HRESULT hr = platform::d3d9::draw_screen_triangles(device_.get(), batch_texture_, batch_.data(),
                                                                 UINT(batch_.size()), linear);
        // The batch is dropped whether or not the draw succeeded, so failed triangles are not sent
        // again.
        batch_.clear();
        batch_texture_ = nullptr;
        return hr;
    }

    HeldDevice device_;
    D3DXMATRIX transform_;
    bool begun_ = false;
    std::vector<ScreenVertex> batch_;
    IDirect3DTexture9* batch_texture_ = nullptr; // the caller keeps it alive until End, as D3DX requires
};

} // namespace
} // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite)
{
    using namespace platform::d3dx9;
    if (ppSprite)
        *ppSprite = nullptr;
    if (!pDevice || !ppSprite)
        return invalid_call(Sprite::kCreator, "NULL %s", pDevice ? "sprite pointer" : "device");
    return create_held<Sprite>(pDevice, ppSprite);
}
