// ID3DXFont: text laid out by the font backend into a coverage map, uploaded as a white texture whose alpha is
// the coverage, and drawn as one screen quad modulated by the text colour.
#include "common/com_object.h"
#include "d3d9/device_bridge.h"
#include "d3dx9/held_device.h"
#include "d3dx9/refuse.h"
#include "d3dx9/text_raster.h"
#include "d3dx9/texture_pixels.h"

#include <algorithm>
#include <cstring>
#include <d3dx9core.h>
#include <memory>
#include <string>

namespace platform::d3dx9
{
namespace
{

using platform::d3d9::ScreenVertex;

// DrawText format flags the font honours.
constexpr DWORD kCentre = 0x0001;     // DT_CENTER
// Centring is tested before this flag, so a format carrying both bits is centred.
constexpr DWORD kRight = 0x0002;      // DT_RIGHT
// Vertical placement is honoured only together with kSingleLine; otherwise the text starts at the
// top of the rectangle.
constexpr DWORD kVCentre = 0x0004;    // DT_VCENTER
constexpr DWORD kBottom = 0x0008;     // DT_BOTTOM
// Ignored when kSingleLine is also set or when the rectangle has no positive width.
constexpr DWORD kWordBreak = 0x0010;  // DT_WORDBREAK
constexpr DWORD kSingleLine = 0x0020; // DT_SINGLELINE
constexpr DWORD kNoClip = 0x0100;     // DT_NOCLIP
constexpr DWORD kCalcRect = 0x0400;   // DT_CALCRECT

class Font final : public common::ComObject<ID3DXFont>
{
  public:
    static constexpr const char* kCreator = "D3DXCreateFontIndirectA";

    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<TextRaster> raster)
        : device_(device), desc_(desc), raster_(std::move(raster))
    {
    }

    // The body runs before the members are destroyed, so the texture is released while device_
    // still holds the device.
    ~Font() override
    {
        if (texture_)
            texture_->Release();
    }

    HRESULT GetDevice(IDirect3DDevice9** out) override
    {
        return device_.hand_out(out, "ID3DXFont::GetDevice");
    }

    // Copies out the description the font was created with, whatever font the backend opened for
    // it.
    HRESULT GetDescA(D3DXFONT_DESCA* out) override
    {
        if (!out)
            return invalid_call("ID3DXFont::GetDescA", "NULL description pointer");
        *out = desc_;
        return D3D_OK;
    }

    HRESULT PreloadTextA(LPCSTR text, INT count) override
    {
        (void)count; // glyphs are rasterised per string at draw time; nothing to warm up
        return text ? D3D_OK : invalid_call("ID3DXFont::PreloadTextA", "NULL text");
    }

    // Draws or measures text and returns its height in pixels; 0 means null arguments or nothing
    // to lay out. The layout comes first, then the position, then either the measured rectangle or
    // upload and draw. A failed upload skips the drawing but still returns the height.
    INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) override
    {
        if (!text || !rect)
        {
            invalid_call("ID3DXFont::DrawTextA", "NULL %s", text ? "rectangle" : "text");
            return 0;
        }
        // With an explicit count the text need not be terminated: never read past count characters.
        std::string string(text, count < 0 ? std::strlen(text) : strnlen(text, size_t(count)));
        // Runs before layout, so the backend never sees a line break in single-line text and the
        // cache key holds the replaced string.
        if (format & kSingleLine)
            std::replace(string.begin(), string.end(), '\n', ' ');
        if (string.empty())
            return 0;

        const TextAlign align = (format & kCentre)  ? TextAlign::Centre
                                : (format & kRight) ? TextAlign::Right
                                                    : TextAlign::Left;
        const int box_width = int(rect->right - rect->left);
        // 0 means no wrapping. The position is not part of the cache key, so the same text moved
        // to another rectangle reuses its bitmap unless the wrap width changes.
        const int wrap = (format & kWordBreak) && !(format & kSingleLine) && box_width > 0 ? box_width : 0;
        const TextBitmap& bitmap = layout(string, align, wrap);

        int x = int(rect->left), y = int(rect->top);
        // Unwrapped text is placed by its measured width: a rectangle from 0 to 200 and text 80
        // wide give x = 60. Text wider than the box gets a negative offset and sticks out on both
        // sides. Wrapped text stays at rect->left, the alignment having gone to the rasteriser
        // with the wrap width.
        if (align == TextAlign::Centre && !wrap)
            x = int(rect->left) + (box_width - bitmap.width) / 2;
        else if (align == TextAlign::Right && !wrap)
            x = int(rect->right) - bitmap.width;
        if (format & kSingleLine)
        {
            if (format & kVCentre)
                y = int(rect->top) + (int(rect->bottom - rect->top) - bitmap.height) / 2;
            else if (format & kBottom)
                y = int(rect->bottom) - bitmap.height;
        }
        // Measuring only: the caller's rectangle is overwritten with the text's place and size,
        // and no texture is touched. The layout stays cached with uploaded_ still false, so a
        // later draw of the same string skips the rasteriser and only uploads.
        if (format & kCalcRect)
        {
            rect->left = x;
            rect->top = y;
            rect->right = x + bitmap.width;
            rect->bottom = y + bitmap.height;
            return bitmap.height;
        }
        // upload must come before draw, which takes texture_ and its size as they are. Without
        // kNoClip the caller's rectangle is also the clip.
        if (bitmap.width > 0 && bitmap.height > 0 && SUCCEEDED(upload(bitmap)))
            draw(sprite, x, y, bitmap, (format & kNoClip) ? nullptr : rect, colour);
        return bitmap.height;
    }

    // Nothing to free: the texture lives in D3DPOOL_MANAGED, which Direct3D restores by itself
    // after a device reset.
    HRESULT OnLostDevice() override
    {
        return D3D_OK;
    }
    HRESULT OnResetDevice() override
    {
        return D3D_OK;
    }

  private:
    // The last string's layout is kept: the frame-time text changes at most once per frame.
    const TextBitmap& layout(const std::string& text, TextAlign align, int wrap)
    {
        // A new bitmap makes the texture stale, hence the cleared uploaded_. The returned
        // reference is to bitmap_, so its contents last only until the next layout with a
        // different key.
        if (text != cached_text_ || align != cached_align_ || wrap != cached_wrap_)
        {
            bitmap_ = raster_->render(text, align, wrap);
            cached_text_ = text;
            cached_align_ = align;
            cached_wrap_ = wrap;
            uploaded_ = false;
        }
        return bitmap_;
    }

    // Brings texture_ up to date with bitmap_, and does nothing when it already is. On failure
    // uploaded_ stays false, so the next draw of the same text tries again.
    HRESULT upload(const TextBitmap& bitmap)
    {
        if (uploaded_)
            return D3D_OK;
        const UINT w = next_power_of_two(UINT(bitmap.width)), h = next_power_of_two(UINT(bitmap.height));
        if (!texture_ || w > texture_width_ || h > texture_height_)
        {
            if (texture_)
                texture_->Release();
            texture_ = nullptr;
            // Each side grows on its own and never shrinks: a 128 x 32 texture asked for 64 x 64
            // becomes 128 x 64. This keeps alternating wide and tall strings from recreating it
            // each time.
            texture_width_ = std::max(w, texture_width_);
            texture_height_ = std::max(h, texture_height_);
            const HRESULT hr = device_.get()->CreateTexture(texture_width_, texture_height_, 1, 0, D3DFMT_A8R8G8B8,
                                                            D3DPOOL_MANAGED, &texture_, nullptr);
            if (FAILED(hr) || !texture_)
            {
                texture_ = nullptr;
                return FAILED(hr) ? hr : invalid_call("ID3DXFont::DrawTextA", "the device made no text texture");
            }
        }
        D3DLOCKED_RECT locked;
        HRESULT hr = texture_->LockRect(0, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // The whole texture is written, not just the text's corner, so that coverage left by an
        // earlier, larger string becomes transparent.
        for (UINT y = 0; y < texture_height_; ++y)
        {
            // Rows are found through Pitch, as a locked row may be longer than its pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch);
            for (UINT x = 0; x < texture_width_; ++x)
            {
                const bool inside = x < UINT(bitmap.width) && y < UINT(bitmap.height);
                const uint32_t coverage = inside ? bitmap.coverage[size_t(y) * bitmap.width + x] : 0;
                row[x] = (coverage << 24) | 0x00FFFFFFu;
            }
        }
        hr = texture_->UnlockRect(0);
        uploaded_ = SUCCEEDED(hr);
        return hr;
    }

    // Places the bitmap one texel to one pixel at (x, y). A null clip draws all of it.
    void draw(LPD3DXSPRITE sprite, int x, int y, const TextBitmap& bitmap, const RECT* clip, D3DCOLOR colour)
    {
        float left = float(x), top = float(y), right = float(x + bitmap.width), bottom = float(y + bitmap.height);
        float u0 = 0, v0 = 0, u1 = float(bitmap.width), v1 = float(bitmap.height);
        if (clip)
        {
            const float cl = std::max(left, float(clip->left)), ct = std::max(top, float(clip->top));
            const float cr = std::min(right, float(clip->right)), cb = std::min(bottom, float(clip->bottom));
            // Text wholly outside the rectangle draws nothing.
            if (cr <= cl || cb <= ct)
                return;
            // Texel coordinates move by the same amount as the edges, so clipping cuts the text
            // instead of squeezing it. Text from x = 10 to 110 clipped at 30 gets left = 30 and u0
            // = 20.
            u0 += cl - left;
            v0 += ct - top;
            u1 -= right - cr;
            v1 -= bottom - cb;
            left = cl;
            top = ct;
            right = cr;
            bottom = cb;
        }
        if (sprite)
        {
            // The sprite takes its source rectangle in texels, so these coordinates are not
            // divided by the texture size.
            const RECT source = {LONG(u0), LONG(v0), LONG(u1), LONG(v1)};
            const D3DXVECTOR3 position(left, top, 0);
            sprite->Draw(texture_, &source, nullptr, &position, colour);
            return;
        }
        // The divisor is the texture's size, not the bitmap's, because the text may fill only a
        // corner of it.
        const float tw = float(texture_width_), th = float(texture_height_);
        // Two triangles sharing the diagonal from top left to bottom right.
        const ScreenVertex quad[6] = {
            {left, top, colour, u0 / tw, v0 / th},     {right, top, colour, u1 / tw, v0 / th},
            {right, bottom, colour, u1 / tw, v1 / th}, {left, top, colour, u0 / tw, v0 / th},
            {right, bottom, colour, u1 / tw, v1 / th}, {left, bottom, colour, u0 / tw, v1 / th}};
        platform::d3d9::draw_screen_triangles(device_.get(), texture_, quad, 6, false);
    }

    // Declared first, so it is destroyed last and the device outlasts the other members.
    HeldDevice device_;
    D3DXFONT_DESCA desc_;
    std::unique_ptr<TextRaster> raster_;

    // The text, alignment and wrap width that bitmap_ was made from; change them only together
    // with it.
    std::string cached_text_;
    TextAlign cached_align_ = TextAlign::Left;
    // -1 matches no real wrap width, as those are 0 or more, so the first layout always renders.
    int cached_wrap_ = -1;
    TextBitmap bitmap_;
    // True only while texture_ holds the pixels of bitmap_.
    bool uploaded_ = false;

    IDirect3DTexture9* texture_ = nullptr; // white, alpha = coverage; grows to the largest text drawn
    UINT texture_width_ = 0;
    UINT texture_height_ = 0;
};

} // namespace
} // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateFontIndirectA(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont)
{
    using namespace platform::d3dx9;
    // Cleared before the checks, so every failure that has a pointer to write to leaves it null.
    if (ppFont)
        *ppFont = nullptr;
    if (!pDevice || !pDesc || !ppFont)
        return invalid_call(Font::kCreator, "NULL %s", !pDevice ? "device" : !pDesc ? "description" : "font pointer");
    FontRequest request;
    // The length is bounded because the name array may be full, with no terminator.
    request.face = std::string(pDesc->FaceName, strnlen(pDesc->FaceName, LF_FACESIZE));
    request.height = pDesc->Height;
    request.width = int(pDesc->Width);
    request.weight = int(pDesc->Weight);
    request.italic = pDesc->Italic != FALSE;
    // The raster is opened before the font object exists, so a face that cannot be opened leaves
    // nothing to undo.
    std::unique_ptr<TextRaster> raster = open_text_raster(request);
    if (!raster)
        return refuse(E_FAIL, Font::kCreator, "the text backend opens no font for \"%s\"", request.face.c_str());
    return create_held<Font>(pDevice, ppFont, *pDesc, std::move(raster));
}

HRESULT WINAPI D3DXCreateFontA(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality, DWORD PitchAndFamily,
                               LPCSTR pFaceName, LPD3DXFONT* ppFont)
{
    // Packs the arguments into a description and leaves the pointer checks to
    // D3DXCreateFontIndirectA.
    D3DXFONT_DESCA desc;
    // The zero fill also ends the name: strncpy copies at most LF_FACESIZE - 1 characters, so the
    // last one stays 0.
    std::memset(&desc, 0, sizeof desc);
    desc.Height = Height;
    desc.Width = Width;
    desc.Weight = Weight;
    desc.MipLevels = MipLevels;
    desc.Italic = Italic;
    desc.CharSet = BYTE(CharSet);
    desc.OutputPrecision = BYTE(OutputPrecision);
    desc.Quality = BYTE(Quality);
    desc.PitchAndFamily = BYTE(PitchAndFamily);
    if (pFaceName)
        std::strncpy(desc.FaceName, pFaceName, LF_FACESIZE - 1);
    return D3DXCreateFontIndirectA(pDevice, &desc, ppFont);
}
