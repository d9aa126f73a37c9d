// D3DX on a real device: textures loaded, keyed and saved, the sprite, the font and the box mesh, checked on the
// pixels read back from the back buffer.
#include "bmp_writer.h"
#include "d3dx9/image/image.h"
#include "support/d3d9_fixture.h"
#include "support/fifo_watchdog.h"
#include "support/memory_peak.h"
#include "support/sanitizers.h"
#include "support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <d3dx9.h>

#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace
{

using d3dx9_test::BmpSpec;
using d3dx9_test::make_bmp;
using zmvo_test::D3D9Window;
using zmvo_test::near_rgb;
using zmvo_test::Rgb;

// The back buffer's size, which positions in the tests are worked out from. The font test needs at
// least 200 x 40 pixels for its ink scan, and the sprite tests put pictures 6 pixels from the
// right and bottom edges.
constexpr UINT kWidth = 320;
constexpr UINT kHeight = 240;

// The folder comes from the environment. With the variable unset the file lands in the working
// directory, as in "./d3dx_scene.png".
std::string output_path(const char* name)
{
    const char* dir = std::getenv("ZMVO_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The texels of level `level`, top row first.
std::vector<uint32_t> texels_of(IDirect3DTexture9* texture, UINT level, UINT& width, UINT& height)
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // give back. The callers' width and height are overwritten on each call.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    width = desc.Width;
    height = desc.Height;
    D3DLOCKED_RECT locked;
    std::vector<uint32_t> out(size_t(width) * height);
    // A lock that fails gives back the full number of texels, all zero, so that a caller's index
    // stays in range.
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return out;
    // Rows are copied one at a time because Pitch, in bytes, may be larger than the width * 4
    // bytes of texels in a row. The 4 means that the texture must have a 32-bit format.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * width], static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch,
                    width * 4);
    texture->UnlockRect(level);
    return out;
}

// Writes level 0 alone, asking texel for each value with (0, 0) at the top left. The format must
// be 32-bit and the texture lockable. A failed ASSERT here returns from this function but does not
// by itself stop the test that called it.
void fill_texture(IDirect3DTexture9* texture, uint32_t (*texel)(UINT x, UINT y))
{
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The row offset is added while the pointer still counts bytes, since Pitch is in bytes; only
    // then does it become a pointer to texels that x can index.
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch)[x] = texel(x, y);
    texture->UnlockRect(0);
}

// Four opaque quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
uint32_t quadrants(UINT x, UINT y)
{
    // Indexed by half: x picks the column and y adds two for the lower row. (12, 3) gives 0 + 1,
    // green; (3, 12) gives 2 + 0, blue. The border at 8 suits a 16 x 16 texture.
    static const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    return colours[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)];
}

// googletest makes a new fixture object for each test, so each starts with its own window and
// device, and render states set in one test do not reach the next. Tests release the D3DX objects
// and textures they make themselves.
class D3dxDrawing : public ::testing::Test
{
  protected:
    // A failed ASSERT here keeps the test body from running, so the bodies may use device_ without
    // checking it.
    void SetUp() override
    {
        ASSERT_TRUE(window_.open(kWidth, kHeight));
        device_ = window_.device();
    }

    // Depth goes back to 1.0 along with the colour, so that a second drawing in the same test is
    // not hidden behind what the first one left in the depth buffer.
    void clear(D3DCOLOR colour)
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    // The caller owns the one reference returned. When creation fails the failure is recorded and
    // the result is null.
    IDirect3DTexture9* make_quadrant_texture()
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTexture(device_, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        if (texture)
            fill_texture(texture, quadrants);
        return texture;
    }

    // window_ holds the device's reference; device_ is a borrowed pointer, which the tests must
    // not release and which is of no use once window_ is closed.
    D3D9Window window_;
    IDirect3DDevice9* device_ = nullptr;
};

// Neither 100 nor 37 is a power of two, so a size rounded up, to 128 x 64 say, would show here.
// The loop uses ASSERT to stop at the first wrong texel instead of reporting up to 3700 of them.
TEST_F(D3dxDrawing, CreateTextureHasTheExactSizeOneLevelAndZeroTexels)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device_, 100, 37, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(texture, 0, w, h);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 37u);
    for (uint32_t t : texels)
        ASSERT_EQ(t, 0u);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    texture->Release();

    // Starts as a pointer that is not null, so the last check proves that the failing call cleared
    // it. UINT(-64) is 4294967232, a width no device can give.
    IDirect3DTexture9* none = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTexture(device_, UINT(-64), 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(D3dxDrawing, JpegSavedAndLoadedAgainKeepsThePicture)
{
    IDirect3DTexture9* texture = make_quadrant_texture();
    ASSERT_TRUE(texture);
    const std::string path = output_path("d3dx_round_trip.jpg");
    // A file left by an earlier run must go first, or the load below could succeed on old bytes
    // although the save wrote nothing.
    std::remove(path.c_str());
    ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_JPG, texture, nullptr), D3D_OK);
    texture->Release();

    // Read back through a path written with Windows separators.
    std::string windows_path = path;
    // "./d3dx_round_trip.jpg" becomes ".\d3dx_round_trip.jpg", so the loader has to turn the
    // separators round before it can find the file on this system.
    for (char& c : windows_path)
        if (c == '/')
            c = '\\';
    IDirect3DTexture9* loaded = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, windows_path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE,
                                           0, nullptr, nullptr, &loaded),
              D3D_OK);
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(loaded, 0, w, h);
    // ASSERT, because the index y * 16 + x below counts on 16 texels a row and reaches 13 * 16 +
    // 13 = 221 of the 256.
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 16u);
    // Away from the quadrant borders, where JPEG's blocks smear colour, each texel is within 24 levels.
    for (UINT y : {2u, 13u})
        for (UINT x : {2u, 13u})
            EXPECT_TRUE(near_rgb(zmvo_test::rgb_of(texels[y * 16 + x]), zmvo_test::rgb_of(quadrants(x, y)), 24))
                << x << "," << y;
    loaded->Release();

    // Saving without a texture, or where no file can be written, fails.
    EXPECT_LT(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_JPG, nullptr, nullptr), 0);
    IDirect3DTexture9* again = make_quadrant_texture();
    // A failing HRESULT has its top bit set and so is negative as a signed number; comparing with
    // 0 accepts any error code without naming one.
    EXPECT_LT(D3DXSaveTextureToFileA("/nonexistent-dir/x.jpg", D3DXIFF_JPG, again, nullptr), 0);
    again->Release();
}

TEST_F(D3dxDrawing, FourBitBmpLoadsWithItsPaletteAndTheColourKey)
{
    // 4 x 2, palette: 0 black (keyed away), 1 red, 2 green, 3 blue. Bottom row 1 2 3 0, top row 0 3 2 1.
    BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bit_count = 4;
    spec.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Two pixels share a byte, the high half first, so 0x12, 0x30 are 1 2 3 0. The two zero bytes
    // after them pad the row to a multiple of four, as the format demands. The positive height
    // makes the first stored row the bottom one.
    spec.pixels = {0x12, 0x30, 0, 0, 0x03, 0x21, 0, 0};
    const std::vector<uint8_t> file = make_bmp(spec);

    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info;
    // The texture is asked for at 8 x 4, twice the file's 4 x 2, while info must still give the
    // file's own size. The key is opaque black: the palette carries no alpha, so its black entry
    // counts as 0xFF000000 and matches.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), 8, 4, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000, &info,
                                                  nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8); // "the file's format" still gives room for the key's alpha
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(texture, 0, w, h);
    ASSERT_EQ(w, 8u); // stretched to the size asked for
    ASSERT_EQ(h, 4u);
    // The texels checked are those of a plain doubling: the top row 0 3 2 1 becomes 0 0 3 3 2 2 1
    // 1, so texel 2 is blue and texel 7 red.
    EXPECT_EQ(texels[0], 0x00000000u); // keyed black: transparent
    EXPECT_EQ(texels[2], 0xFF0000FFu); // top row, second source texel: blue
    EXPECT_EQ(texels[7], 0xFFFF0000u); // top row, last: red
    // Row 3 is the last of the four and comes from the file's bottom row 1 2 3 0: red at its left
    // end, the keyed black at its right.
    EXPECT_EQ(texels[3 * 8 + 0], 0xFFFF0000u);
    EXPECT_EQ(texels[3 * 8 + 7], 0x00000000u);

    // On screen through the sprite: the keyed texel lets the background through.
    clear(0xFF808080);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite), D3D_OK);
    D3DXMATRIX place;
    // With no centre or position given to Draw, texel (x, y) lands on pixel (40 + x, 30 + y). The
    // pixel (47, 33) checked below is therefore texel 7 of row 3, which is keyed away.
    D3DXMatrixTranslation(&place, 40, 30, 0);
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    sprite->SetTransform(&place);
    sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    sprite->End();
    window_.read();
    EXPECT_TRUE(near_rgb(window_.rgb(40, 30), Rgb{128, 128, 128}, 2)); // keyed
    EXPECT_TRUE(near_rgb(window_.rgb(42, 30), Rgb{0, 0, 255}, 2));
    EXPECT_TRUE(near_rgb(window_.rgb(47, 33), Rgb{128, 128, 128}, 2));
    EXPECT_TRUE(near_rgb(window_.rgb(40, 33), Rgb{255, 0, 0}, 2));
    sprite->Release();
    texture->Release();
}

std::vector<uint8_t> png_with_alpha()
{
    // Bytes run blue, green, red, alpha. The first four, 0 0 255 128, are red at half alpha and
    // read back as 0x80FF0000. Then come opaque green, blue with alpha 0 and white with alpha 64.
    const uint8_t bgra[] = {0, 0, 255, 128, 0, 255, 0, 255, 255, 0, 0, 0, 255, 255, 255, 64};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only sets size to what the file may need; the second writes
    // into a buffer of that size and sets size to the bytes used, to which the vector is then cut.
    png_image_write_to_memory(&png, nullptr, &size, 0, bgra, 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, bgra, 0, nullptr);
    out.resize(size);
    return out;
}

TEST_F(D3dxDrawing, PngKeepsItsAlphaAndDefaultsBuildTheMipChain)
{
    const std::vector<uint8_t> file = png_with_alpha();
    IDirect3DTexture9* texture = nullptr;
    // The key is opaque black and no texel of the picture equals it, so nothing may be cleared.
    // D3DX_DEFAULT as the number of levels asks for the whole chain down to 1 x 1.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8,
                  D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0xFF000000, nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 2u); // 2 x 2 and 1 x 1
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(texture, 0, w, h);
    ASSERT_EQ(texels.size(), 4u);
    EXPECT_EQ(texels[0], 0x80FF0000u);
    EXPECT_EQ(texels[1], 0xFF00FF00u);
    // Blue keeps its colour though its alpha is 0: the loader must not blank or premultiply
    // transparent texels.
    EXPECT_EQ(texels[2], 0x000000FFu);
    EXPECT_EQ(texels[3], 0x40FFFFFFu);
    const std::vector<uint32_t> last = texels_of(texture, 1, w, h);
    ASSERT_EQ(last.size(), 1u);
    // The sum is 447, which integer division makes 111; the tolerance of 1 leaves room for either
    // way of rounding 111.75.
    EXPECT_NEAR(int(last[0] >> 24), (128 + 255 + 0 + 64) / 4, 1); // the average of the four
    texture->Release();
}

TEST_F(D3dxDrawing, DefaultSizeRoundsUpAndStretches)
{
    BmpSpec spec;
    spec.width = 3;
    // Negative, so the rows are stored top first. Since the rows are all alike, the check on
    // colours is about columns, and about the stretch reaching the last row.
    spec.height = -5;
    spec.bit_count = 24;
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 3; ++x)
        {
            spec.pixels.push_back(x == 2 ? 255 : 0); // blue in the last column
            spec.pixels.push_back(0);
            spec.pixels.push_back(x == 2 ? 0 : 255); // red elsewhere
        }
        // Three pixels of three bytes make 9, and three zero bytes bring the row to 12, a multiple
        // of four.
        spec.pixels.insert(spec.pixels.end(), 3, 0);
    }
    const std::vector<uint8_t> file = make_bmp(spec);
    IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT for width and height takes the next power of two, so 3 x 5 becomes 4 x 8, and
    // the picture is stretched over all of it and not placed in a corner.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8,
                  D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0xFF000000, nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u); // 4 x 8, 2 x 4, 1 x 2, 1 x 1
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(texture, 0, w, h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 8u);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[7 * 4 + 3], 0xFF0000FFu); // the picture reaches the far corner
    texture->Release();

    IDirect3DTexture9* missing = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device_, "no\\such\\wallpaper.bmp", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                           0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                           D3DX_FILTER_TRIANGLE, 0xFF000000, nullptr, nullptr, &missing),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(missing, nullptr);
    // The right two signature bytes, but the data ends inside the 14-byte file header. The decoder
    // has to check the length before it reads the fields.
    const uint8_t junk[] = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, junk, sizeof junk, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                  D3DX_FILTER_TRIANGLE, 0, nullptr, nullptr, &missing),
              D3DXERR_INVALIDDATA);
}

TEST_F(D3dxDrawing, SpriteLandsOnExactPixelsAndBlendsItsColourAlpha)
{
    IDirect3DTexture9* texture = make_quadrant_texture();
    ASSERT_TRUE(texture);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite), D3D_OK);

    clear(0xFF000000);
    // centre is the centre of rotation, and with a rotation of 0 it drops out of the matrix. What
    // is left is a move to (298, 218), which leaves a gap of 6 pixels beyond the 16 x 16 picture.
    const D3DXVECTOR2 scaling(1, 1), centre(256, 128), translation(kWidth - 16 - 6, kHeight - 16 - 6);
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, &centre, 0, &translation);
    DWORD blend_before = 0;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend_before);
    // No BeginScene comes before this, while D3dxCredits draws its sprite between BeginScene and
    // EndScene. The sprite has to work both ways.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    sprite->SetTransform(&m);
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0x80FFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    window_.read();

    const UINT x0 = kWidth - 22, y0 = kHeight - 22; // the picture's top-left pixel
    // Half of red over black; the picture is upright (red top-left, white bottom-right) and not mirrored.
    EXPECT_TRUE(near_rgb(window_.rgb(x0, y0), Rgb{128, 0, 0}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 15, y0), Rgb{0, 128, 0}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(x0, y0 + 15), Rgb{0, 0, 128}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 15, y0 + 15), Rgb{128, 128, 128}, 3));
    // Columns 7 and 8 lie on either side of the border between red and green. A picture shifted by
    // half a pixel and filtered would mix the two colours here, though the corners might still
    // pass.
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 7, y0), Rgb{128, 0, 0}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 8, y0), Rgb{0, 128, 0}, 3));
    // Nothing outside the 16 x 16 pixels.
    EXPECT_TRUE(near_rgb(window_.rgb(x0 - 1, y0), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window_.rgb(x0, y0 - 1), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 16, y0 + 15), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window_.rgb(x0 + 15, y0 + 16), Rgb{0, 0, 0}, 0));

    // Starts at 1 where blend_before started at 0, so two reads that wrote nothing could not pass
    // as equal. The sprite turned blending on for itself, and End must put back the caller's
    // value.
    DWORD blend_after = 1;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend_after);
    EXPECT_EQ(blend_after, blend_before);

    // Misuse is refused: a second Begin, Draw outside Begin, no texture.
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    sprite->End();
    // The End above closed the one open Begin. The second Begin was refused and did not nest, so
    // no further End is due.
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);

    sprite->Release();
    texture->Release();
}

// Bright pixels of the last read-back inside and outside a rectangle.
void count_bright(const D3D9Window& w, UINT x0, UINT y0, UINT x1, UINT y1, int& inside, int& outside)
{
    // Both counts restart on each call, so a caller can reuse its variables. The right and bottom
    // edges are excluded, and an empty rectangle counts every bright pixel as outside. The window
    // must have been read since the last drawing.
    inside = outside = 0;
    for (UINT y = 0; y < w.height(); ++y)
        for (UINT x = 0; x < w.width(); ++x)
        {
            const Rgb c = w.rgb(x, y);
            // The threshold is 64 a channel on average: a grey of 63 adds up to 189 and is
            // skipped, a grey of 64 makes 192 and counts.
            if (c.r + c.g + c.b < 3 * 64) // the thin face's strokes cover pixels only partly
                continue;
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << "white text is grey, not coloured, at " << x << "," << y;
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
        }
}

TEST_F(D3dxDrawing, FontDrawsWhiteTextAtTheTopLeft)
{
    ID3DXFont* font = nullptr;
    // A negative height asks for the height of the characters and not of the whole line, which is
    // why the line height returned may be larger than 9 and is checked as a range.
    ASSERT_EQ(D3DXCreateFontA(device_, -9, 0, 100, 0, FALSE, 1, 0, 0, 0, "Tahoma", &font), D3D_OK);
    clear(0xFF000000);
    // Right and bottom are 0, less than left and top. The rectangle serves as an anchor alone, and
    // DT_NOCLIP is what lets the text show at all.
    RECT rect = {6, 12, 0, 0};
    const int height = font->DrawTextA(nullptr, "Refresh rate = 16 ms", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
    EXPECT_GE(height, 9);
    EXPECT_LE(height, 16);
    window_.read();
    int inside = 0, outside = 0;
    count_bright(window_, 6, 12, 6 + 160, 12 + height, inside, outside);
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    // Top-aligned at the rectangle's top: ink starts in the first few rows below y = 12, none above.
    int first_ink_row = -1;
    // The break leaves the inner loop and the condition on first_ink_row ends the outer one. With
    // no ink the row stays -1 and fails the first check below.
    for (UINT y = 0; y < 40 && first_ink_row < 0; ++y)
        for (UINT x = 0; x < 200; ++x)
            if (window_.rgb(x, y).r > 64)
            {
                first_ink_row = int(y);
                break;
            }
    EXPECT_GE(first_ink_row, 12);
    EXPECT_LE(first_ink_row, 15);

    // DT_CALCRECT measures without drawing.
    clear(0xFF000000);
    // Starts empty, so any width or height found afterwards was written by the call. The height
    // must equal the one returned when the text was really drawn.
    RECT measured = {10, 10, 10, 10};
    EXPECT_EQ(font->DrawTextA(nullptr, "Refresh rate = 16 ms", -1, &measured, DT_CALCRECT, 0xFFFFFFFF), height);
    EXPECT_GT(measured.right - measured.left, 40);
    EXPECT_EQ(measured.bottom - measured.top, height);
    window_.read();
    // With an empty rectangle every bright pixel falls outside, so a zero there means that the
    // screen stayed black.
    count_bright(window_, 0, 0, 0, 0, inside, outside);
    EXPECT_EQ(outside, 0);
    font->Release();
}

TEST_F(D3dxDrawing, BoxMeshDrawsItsOutsideWithTheDeviceState)
{
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateBox(device_, 1, 1, 1, &box, &adjacency), D3D_OK);
    // Corners are not shared between sides, because each side needs its own normal: 6 sides of 4
    // vertices make 24, and of 2 triangles make 12. Position and normal take 12 bytes each, hence
    // 24 a vertex.
    EXPECT_EQ(box->GetNumVertices(), 24u);
    EXPECT_EQ(box->GetNumFaces(), 12u);
    EXPECT_EQ(box->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(box->GetNumBytesPerVertex(), 24u);
    ASSERT_TRUE(adjacency);
    // One 4-byte entry for each edge of each triangle, 144 bytes in all.
    EXPECT_EQ(adjacency->GetBufferSize(), 12u * 3 * 4);
    adjacency->Release();

    const D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Width and height are measured on the near plane at distance 1. The unit box, 3 away, covers
    // less than half the view's height, so the centre pixel hits it and the pixel at (5, 5) stays
    // background.
    D3DXMatrixPerspectiveLH(&projection, float(kWidth) / kHeight, 1, 1, 100);
    D3DXMatrixRotationY(&world, 0.5f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetTransform(D3DTS_WORLD, &world);
    // Lit by ambient light only, so every face shows the same grey.
    D3DMATERIAL9 material;
    std::memset(&material, 0, sizeof material);
    // White ambient times the 0x60 set below gives the grey checked later. The zeros from memset
    // keep emissive light out, and no light is switched on.
    material.Ambient = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // only front faces: the outside must be wound as front
    // Deliberately unlike the mesh's own FVF, so that the check after drawing can tell whether
    // DrawSubset put the device's value back.
    device_->SetFVF(0x152);
    clear(0xFF000000);
    device_->BeginScene();
    ASSERT_EQ(box->DrawSubset(0), D3D_OK);
    EXPECT_EQ(box->DrawSubset(1), D3D_OK); // an empty subset draws nothing and does not fail
    device_->EndScene();
    window_.read();
    EXPECT_TRUE(near_rgb(window_.rgb(kWidth / 2, kHeight / 2), Rgb{0x60, 0x60, 0x60}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(5, 5), Rgb{0, 0, 0}, 0));
    DWORD fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x152u); // the mesh leaves the device's FVF alone

    // Seen from inside, every triangle faces away: CCW culling removes them all, CW culling keeps them all.
    const D3DXVECTOR3 centre(0, 0, 0), ahead(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &centre, &ahead, &up);
    // The near plane at 0.05 lies well before the walls, which are 0.5 from the eye at their
    // nearest. Every pixel therefore looks at a wall, and the centre and the corner can be held to
    // the same colour.
    D3DXMatrixPerspectiveLH(&projection, 0.1f * kWidth / kHeight, 0.1f, 0.05f, 100);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    for (DWORD cull : {DWORD(D3DCULL_CCW), DWORD(D3DCULL_CW)})
    {
        device_->SetRenderState(D3DRS_CULLMODE, cull);
        clear(0xFF000000);
        device_->BeginScene();
        box->DrawSubset(0);
        device_->EndScene();
        window_.read();
        const Rgb expected = cull == D3DCULL_CCW ? Rgb{0, 0, 0} : Rgb{0x60, 0x60, 0x60};
        EXPECT_TRUE(near_rgb(window_.rgb(kWidth / 2, kHeight / 2), expected, 3)) << "cull mode " << cull;
        EXPECT_TRUE(near_rgb(window_.rgb(3, 3), expected, 3)) << "cull mode " << cull;
    }
    box->Release();
}

TEST(D3dxCredits, FourBitPictureCoversItsCornerOfA1024x768BackBuffer)
{
    // A small preview-like window whose back buffer has the screen's size: sprite pixels are back-buffer pixels.
    D3D9Window window;
    // read returns the back buffer and not the smaller window, so the coordinates below run to
    // 1023 and 767. The ASSERTs on width and height make sure of it before a pixel is looked up.
    ASSERT_TRUE(window.open(256, 192, D3DCREATE_HARDWARE_VERTEXPROCESSING, 1024, 768));
    IDirect3DDevice9* device = window.device();

    // 256 x 128, 4 bits: the top 8 rows black (keyed away), then red on the left half and white on the right.
    BmpSpec spec;
    spec.width = 256;
    spec.height = 128;
    spec.bit_count = 4;
    spec.palette = {0x000000, 0xFFFFFF, 0xFF0000};
    for (int stored_row = 0; stored_row < 128; ++stored_row)
    {
        // Stored row 0 is y = 127, and the last eight rows stored are y = 7 down to 0, the black
        // ones.
        const int y = 127 - stored_row; // bottom-up
        for (int x = 0; x < 256; x += 2)
        {
            // Both pixels of a byte get the same index, which works because the colour border at
            // 128 is even: x = 10 gives 0x22, x = 200 gives 0x11. A row takes 128 bytes, a
            // multiple of four, and needs no padding.
            const uint8_t index = y < 8 ? 0 : (x < 128 ? 2 : 1);
            spec.pixels.push_back(uint8_t(index << 4 | index));
        }
    }
    const std::vector<uint8_t> file = make_bmp(spec);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 256, 128, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0xFF000000, nullptr, nullptr, &texture),
              D3D_OK);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000C8, 1.0f, 0);
    device->BeginScene();
    // The move is to (762, 634), leaving 6 pixels at the right and bottom. As the rotation is 0,
    // centre has no effect.
    const D3DXVECTOR2 scaling(1, 1), centre(256, 128), translation(1024 - 256 - 6, 768 - 128 - 6);
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, &centre, 0, &translation);
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    sprite->SetTransform(&m);
    const DWORD alpha = DWORD(0.5f * 255); // 127, as the fade computes it
    // Puts the alpha in the top byte over white: 127 gives 0x7FFFFFFF, which fades the picture
    // without tinting it.
    sprite->Draw(texture, nullptr, nullptr, nullptr, alpha * 0x1000000 + 0xFFFFFF);
    sprite->End();
    device->EndScene();
    window.read();
    ASSERT_EQ(window.width(), 1024u);
    ASSERT_EQ(window.height(), 768u);

    const Rgb background{0, 0, 200};
    int a = int(alpha);
    // Source over background at alpha 127. Red over the blue of 200 gives 127 in red and 200 * 128
    // / 255 = 100 in blue; white gives 127, 127 and 227.
    auto blend = [a](int src, int dst) { return (src * a + dst * (255 - a)) / 255; };
    EXPECT_TRUE(near_rgb(window.rgb(762, 634), background, 1));                           // keyed row
    EXPECT_TRUE(near_rgb(window.rgb(762, 642), Rgb{blend(255, 0), 0, blend(0, 200)}, 3)); // first red pixel
    // 889 is 762 + 127, the last red column, and 890 the first white one. Above, row 642 is 634 +
    // 8, the first row below the keyed ones.
    EXPECT_TRUE(near_rgb(window.rgb(889, 700), Rgb{blend(255, 0), 0, blend(0, 200)}, 3));
    EXPECT_TRUE(near_rgb(window.rgb(890, 700), Rgb{blend(255, 0), blend(255, 0), blend(255, 200)}, 3));
    EXPECT_TRUE(near_rgb(window.rgb(1017, 761), Rgb{blend(255, 0), blend(255, 0), blend(255, 200)}, 3));
    // Exactly x 762 to 1017 and y 634 to 761.
    EXPECT_TRUE(near_rgb(window.rgb(761, 700), background, 0));
    EXPECT_TRUE(near_rgb(window.rgb(1018, 700), background, 0));
    EXPECT_TRUE(near_rgb(window.rgb(900, 762), background, 0));
    sprite->Release();
    texture->Release();
}

TEST_F(D3dxDrawing, ObjectsOutliveTheEnginesDeviceReleaseWithoutHoldingItOpen)
{
    ID3DXSprite* sprite = nullptr;
    ID3DXMesh* box = nullptr;
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite), D3D_OK);
    ASSERT_EQ(D3DXCreateBox(device_, 1, 1, 1, &box, nullptr), D3D_OK);
    ASSERT_EQ(D3DXCreateFontA(device_, -9, 0, 100, 0, FALSE, 1, 0, 0, 0, "Tahoma", &font), D3D_OK);
    IDirect3DTexture9* texture = make_quadrant_texture();
    RECT rect = {6, 12, 0, 0};
    // Drawn once while the device lives, so that the later call meets a font already in use and
    // not one that has never drawn.
    font->DrawTextA(nullptr, "before", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);

    // The D3DX objects count as none of the engine's references: its last Release still ends the device.
    device_->AddRef();
    // The pair is there to read the count: 1 means that the window's reference is the only one,
    // although a sprite, a mesh, a font and a texture exist.
    EXPECT_EQ(device_->Release(), 1u);
    window_.close();

    // At process exit, on another thread, the objects are still used and released: no crash, no GL work.
    std::thread exit_thread([&] {
        // The results of these calls are not checked; returning at all is what is asked of them.
        // The counts of 0 further down show that the draws left no extra references behind.
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        sprite->End();
        box->DrawSubset(0);
        font->DrawTextA(nullptr, "after", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
        EXPECT_EQ(sprite->Release(), 0u);
        EXPECT_EQ(box->Release(), 0u);
        EXPECT_EQ(font->Release(), 0u);
        texture->Release();
    });
    // The thread uses this function's locals by reference, so it must end before they go out of
    // scope.
    exit_thread.join();
}

TEST_F(D3dxDrawing, SceneScreenshot)
{
    // A textured quad through the device, the sprite and the font together, saved for looking at.
    IDirect3DTexture9* texture = make_quadrant_texture();
    ASSERT_TRUE(texture);
    clear(0xFF203040);
    // The texture's top, v = 0, goes with y = 60, so the picture is upright when y points up. The
    // corners are ordered for a strip of two triangles, and the quad reaches 60 to each side of
    // the centre, which keeps the checks at 40 inside it.
    zmvo_test::Vertex152 quad[4] = {{-60, 60, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                    {60, 60, 0, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                                    {-60, -60, 0, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                                    {60, -60, 0, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, 0, 0x152, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    const D3DMATRIX ortho = zmvo_test::ortho_pixels(float(kWidth), float(kHeight));
    const D3DMATRIX identity = zmvo_test::identity_matrix();
    device_->SetTransform(D3DTS_PROJECTION, &ortho);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->BeginScene();
    device_->SetTexture(0, texture);
    device_->SetFVF(0x152);
    device_->SetStreamSource(0, vb, 0, sizeof(zmvo_test::Vertex152));
    device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device_->SetTexture(0, nullptr);

    ID3DXSprite* sprite = nullptr;
    D3DXCreateSprite(device_, &sprite);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 3, 3, 1);
    // _41 and _42 move the picture and are set after the scaling, so they count in unscaled
    // pixels. It starts at 266, is 16 * 3 = 48 wide and ends 6 pixels short of 320.
    m._41 = float(kWidth - 54);
    m._42 = float(kHeight - 54);
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    sprite->SetTransform(&m);
    sprite->Draw(texture, nullptr, nullptr, nullptr, 0xC0FFFFFF);
    sprite->End();

    ID3DXFont* font = nullptr;
    D3DXCreateFontA(device_, -9, 0, 100, 0, FALSE, 1, 0, 0, 0, "Tahoma", &font);
    RECT rect = {6, 12, 0, 0};
    font->DrawTextA(nullptr, "Refresh rate = 16 ms", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
    device_->EndScene();
    window_.read();
    EXPECT_TRUE(window_.save_png(output_path("d3dx_scene.png")));

    // The quad through the device is upright too: red at its top-left.
    EXPECT_TRUE(near_rgb(window_.rgb(kWidth / 2 - 40, kHeight / 2 - 40), Rgb{255, 0, 0}, 3));
    EXPECT_TRUE(near_rgb(window_.rgb(kWidth / 2 + 40, kHeight / 2 + 40), Rgb{255, 255, 255}, 3));
    font->Release();
    sprite->Release();
    vb->Release();
    texture->Release();
}

} // namespace

namespace
{

// The process's address space now, in bytes.
size_t address_space_bytes()
{
    // Reads on until the VmSize line is found. If the file does not open or has no such line, kb
    // stays 0 and so does the result.
    std::FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long kb = 0;
    while (file && std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1)
            break;
    if (file)
        std::fclose(file);
    return size_t(kb) * 1024;
}

// Builds the picture in memory and returns it as JPEG bytes. For an odd height the top part is the
// smaller one, since height / 2 rounds down. The decoded picture is freed on return.
std::vector<uint8_t> place_jpeg(uint32_t width, uint32_t height)
{
    namespace image = platform::d3dx9::image;
    image::Image picture;
    picture.width = width;
    picture.height = height;
    // The cast comes before the product, which would otherwise wrap at 32 bits for very large
    // sizes.
    picture.argb.assign(size_t(width) * height, 0xFF2060A0u);
    for (uint32_t y = 0; y < height / 2; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.at(x, y) = 0xFFE0C020u; // the top half another colour
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(image::encode_jpeg(picture, 90, bytes, error));
    return bytes;
}

} // namespace

// Whatever stands where the picture belongs, the loaders fail as D3DX fails, with no exception leaving them (a
// folder made the C++ stream throw out of the program) and without waiting on a FIFO.
TEST_F(D3dxDrawing, LoadersRefuseWhatIsNoPictureFileWithoutThrowingOrWaiting)
{
    zmvo_test::TempFolder folder;
    const std::string fifo = folder.file("pipe.jpg");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    // Opening a FIFO to read blocks until someone opens it to write, and nobody else here does.
    // The watchdog has to stand before the first loader runs; fired is asked after the last path.
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    // The names all end like a picture's, so a loader cannot turn them away by extension and has
    // to look at what is there.
    const std::string paths[] = {folder.folder("folder.bmp"), fifo, folder.file("missing.png"),
                                 folder.write("empty.bmp", ""), folder.write("text.png", "no picture")};
    for (const std::string& path : paths)
    {
        // Set anew for each path, so that the null found afterwards is the work of this call and
        // not of the one before.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                               D3DX_FILTER_TRIANGLE, 0xFF000000, nullptr, nullptr, &texture),
                  D3DXERR_INVALIDDATA)
            << path;
        EXPECT_EQ(texture, nullptr) << path;
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3DXERR_INVALIDDATA) << path;
    }
    EXPECT_FALSE(watchdog.fired()) << "a loader waited on the FIFO";
}

// A picture far larger than the texture asked for is decoded at little more than the texture's size: a 4000 x
// 4000 JPEG (64 MB decoded whole) into a 256 x 256 texture stays within a few megabytes, and still shows its two
// halves. Its information is the file's own size, read from the headers.
TEST_F(D3dxDrawing, LargePicturesAreDecodedForTheTextureNotWhole)
{
    const std::vector<uint8_t> jpeg = place_jpeg(4000, 4000);
    // Made after place_jpeg has returned, so the 64 MB picture built in there is not mistaken for
    // the loader's own use.
    zmvo_test::ResidentPeak peak;
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, jpeg.data(), UINT(jpeg.size()), 256, 256, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT,
                                                  0, &info, nullptr, &texture),
              D3D_OK);
    if (peak.usable())
    {
        // Decoding whole would take 4000 * 4000 * 4 = 64,000,000 bytes, and even at three bytes a
        // pixel 48,000,000, both far over this limit of about 25 million.
        EXPECT_LT(peak.growth(), size_t(24) << 20) << "the picture was decoded whole";
    }
    EXPECT_EQ(info.Width, 4000u);
    EXPECT_EQ(info.Height, 4000u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    UINT w = 0, h = 0;
    const std::vector<uint32_t> texels = texels_of(texture, 0, w, h);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    // Texture row 60 stands for about row 940 of the picture, in the top half, and row 200 for
    // about row 3125, in the lower one. The tolerance of 10 allows for JPEG's losses.
    EXPECT_TRUE(near_rgb(zmvo_test::rgb_of(texels[size_t(60) * 256 + 100]), Rgb{0xE0, 0xC0, 0x20}, 10));
    EXPECT_TRUE(near_rgb(zmvo_test::rgb_of(texels[size_t(200) * 256 + 100]), Rgb{0x20, 0x60, 0xA0}, 10));
    texture->Release();

    // A second measurement, so that what the texture load used is not counted against reading the
    // headers.
    zmvo_test::ResidentPeak info_peak;
    D3DXIMAGE_INFO header{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(jpeg.data(), UINT(jpeg.size()), &header), D3D_OK);
    EXPECT_EQ(header.Width, 4000u);
    if (info_peak.usable())
    {
        EXPECT_LT(info_peak.growth(), size_t(4) << 20) << "the size was read by decoding the picture";
    }
}

// An allocation that fails inside D3DX becomes its out-of-memory result, not an exception through the caller: a
// 16384 x 16384 texture (1 GB on the CPU side) under an address-space limit far below that.
TEST_F(D3dxDrawing, FailedAllocationsGiveOutOfMemory)
{
    if (zmvo_test::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's own allocator cannot work under an address-space limit";
    // In this style the child process runs the test binary afresh up to the statement below, and
    // does not go on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set in the child alone, after the device is open, at 256 MB above what is then
    // in use; the texture's 16384 * 16384 * 4 bytes are four times that. The child's exit code
    // carries the verdict: 0 needs both the out-of-memory result and a null texture. _Exit ends it
    // without running destructors or exit handlers under the limit.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = address_space_bytes() + (size_t(256) << 20);
            setrlimit(RLIMIT_AS, &limit);
            IDirect3DTexture9* texture = nullptr;
            const HRESULT hr =
                D3DXCreateTexture(device_, 16384, 16384, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
            std::_Exit(hr == E_OUTOFMEMORY && texture == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
