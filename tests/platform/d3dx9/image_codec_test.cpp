// The picture decoders and the JPEG encoder, on small files built in the test.
#include "bmp_writer.h"
#include "d3dx9/image/image.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace
{

using d3dx9_test::BmpSpec;
using d3dx9_test::make_bmp;
using platform::d3dx9::image::decode_image;
using platform::d3dx9::image::detect_format;
using platform::d3dx9::image::encode_bmp;
using platform::d3dx9::image::encode_jpeg;
using platform::d3dx9::image::encode_png;
using platform::d3dx9::image::FileFormat;
using platform::d3dx9::image::Image;

// Returns the picture even when decoding failed, because the fatal gtest assertions can't be used
// in a function that returns a value. Callers should check the size before they read texels.
Image decode_ok(const std::vector<uint8_t>& file)
{
    Image picture;
    std::string error;
    EXPECT_TRUE(decode_image(file.data(), file.size(), picture, error)) << error;
    return picture;
}

TEST(ImageCodecs, FormatIsDetectedFromTheBytesNotTheName)
{
    // Two letters are enough for a bitmap and the rest of the array is no valid header, so
    // detection says nothing about whether the file can be decoded.
    const uint8_t bmp[] = {'B', 'M', 0, 0};
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t text[] = {'G', 'I', 'F', '8'};
    EXPECT_EQ(detect_format(bmp, sizeof bmp), FileFormat::Bmp);
    EXPECT_EQ(detect_format(jpeg, sizeof jpeg), FileFormat::Jpeg);
    EXPECT_EQ(detect_format(png, sizeof png), FileFormat::Png);
    EXPECT_EQ(detect_format(text, sizeof text), FileFormat::Unknown);
    // The PNG signature is eight bytes long; with seven of them given, the match must fail instead
    // of reading on past the stated size.
    EXPECT_EQ(detect_format(png, 7), FileFormat::Unknown);
}

TEST(ImageCodecs, FourBitBmpUsesItsPaletteBottomRowFirst)
{
    // 3 x 2, 4 bits: rows padded to 4 bytes, stored bottom-up. Indices: top row 1 2 3, bottom row 0 0 15.
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bit_count = 4;
    // The unused entries share one odd colour, so a wrongly read index gives a texel that matches
    // none of the expected ones.
    spec.palette.assign(16, 0x00102030);
    spec.palette[0] = 0x00000000;
    spec.palette[1] = 0x00FF0000;
    spec.palette[2] = 0x0000FF00;
    spec.palette[3] = 0x000000FF;
    spec.palette[15] = 0x00FFFFFF;
    // Three indices need 12 bits, so two bytes, padded to four. The high half of a byte is the
    // left pixel: 0x12 0x30 reads as 1, 2, 3, and the last half byte is ignored.
    spec.pixels = {0x00, 0xF0, 0, 0, /* top row: */ 0x12, 0x30, 0, 0};
    const Image picture = decode_ok(make_bmp(spec));
    ASSERT_EQ(picture.width, 3u);
    ASSERT_EQ(picture.height, 2u);
    // The palette entries have 0 in their top byte, yet the texels are opaque: that byte isn't
    // alpha, which is also why `has_alpha` stays false.
    EXPECT_EQ(picture.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.at(1, 0), 0xFF00FF00u);
    EXPECT_EQ(picture.at(2, 0), 0xFF0000FFu);
    EXPECT_EQ(picture.at(0, 1), 0xFF000000u); // opaque black: what the colour key 0xFF000000 removes
    EXPECT_EQ(picture.at(2, 1), 0xFFFFFFFFu);
    EXPECT_FALSE(picture.has_alpha);
}

struct DirectColourCase
{
    // `masks` is empty where the layout follows from the bit count alone. `left` and `right` are
    // the expected texels as 0xAARRGGBB.
    const char* name;
    uint16_t bit_count;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<uint8_t> top_down_pixels; // 2 x 1, one padded row
    uint32_t left, right;
};

TEST(ImageCodecs, DirectColourBmpDepths)
{
    // Channels are stored lowest byte first, so 0x10 0x20 0x30 is blue, green, red and becomes
    // 0xFF302010. In the 16-bit cases 0x00 0x7C is the word 0x7C00, the five red bits all set,
    // which must widen to 0xFF and not to 0xF8. The fourth byte of a 32-bit texel counts as alpha
    // only when a mask names it.
    const DirectColourCase cases[] = {
        {"24 bits", 24, 0, {}, {0x10, 0x20, 0x30, 0xFF, 0xFE, 0xFD, 0, 0}, 0xFF302010u, 0xFFFDFEFFu},
        {"32 bits, fourth byte unused", 32, 0, {}, {0x10, 0x20, 0x30, 0x00, 1, 2, 3, 0x7F}, 0xFF302010u, 0xFF030201u},
        {"32 bits with an alpha mask",
         32,
         6,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
         {0x10, 0x20, 0x30, 0x80, 1, 2, 3, 0x00},
         0x80302010u,
         0x00030201u},
        {"16 bits 555", 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00, 0, 0}, 0xFFFF0000u, 0xFF0000FFu},
        {"16 bits 565 by mask", 16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x00, 0xF8}, 0xFF00FF00u, 0xFFFF0000u},
    };
    for (const DirectColourCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BmpSpec spec;
        spec.width = 2;
        // A negative height means the first stored row is the top one. With a single row the
        // direction can't change the result, but the decoder has to take the sign and still report
        // a height of 1.
        spec.height = -1; // top-down
        spec.bit_count = c.bit_count;
        spec.compression = c.compression;
        spec.masks = c.masks;
        spec.pixels = c.top_down_pixels;
        const Image picture = decode_ok(make_bmp(spec));
        // A fatal check, because the two reads below need both texels to exist.
        ASSERT_EQ(picture.argb.size(), 2u);
        EXPECT_EQ(picture.at(0, 0), c.left);
        EXPECT_EQ(picture.at(1, 0), c.right);
    }
}

TEST(ImageCodecs, OneAndEightBitBmps)
{
    BmpSpec one;
    // Nine pixels go one beyond a byte, so the last one comes from the top bit of the second byte.
    one.width = 9;
    one.height = 1;
    one.bit_count = 1;
    one.palette = {0x00000000, 0x00FFFFFF};
    one.pixels = {0xA0, 0x80, 0, 0}; // 1 0 1 0 0 0 0 0 | 1
    const Image a = decode_ok(make_bmp(one));
    EXPECT_EQ(a.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(a.at(1, 0), 0xFF000000u);
    EXPECT_EQ(a.at(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(a.at(8, 0), 0xFFFFFFFFu);

    BmpSpec eight;
    eight.width = 2;
    eight.height = 2;
    eight.bit_count = 8;
    // Three entries where eight bits could address 256: the file holds a short palette, and the
    // pixels start right after it.
    eight.palette = {0x00000000, 0x00112233, 0x00445566};
    eight.pixels = {1, 2, 0, 0, 2, 1, 0, 0}; // bottom row 1 2, top row 2 1
    const Image b = decode_ok(make_bmp(eight));
    EXPECT_EQ(b.at(0, 0), 0xFF445566u);
    EXPECT_EQ(b.at(0, 1), 0xFF112233u);
}

TEST(ImageCodecs, RunLengthBmps)
{
    BmpSpec rle8;
    rle8.width = 4;
    rle8.height = 2;
    rle8.bit_count = 8;
    rle8.compression = 1;
    rle8.palette = {0x00000000, 0x00FF0000, 0x000000FF};
    // Bottom row: a run of 4 of index 1; top row: absolute 3 pixels 2 1 2 (padded), then end of bitmap.
    rle8.pixels = {4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
    const Image a = decode_ok(make_bmp(rle8));
    EXPECT_EQ(a.at(3, 1), 0xFFFF0000u);
    EXPECT_EQ(a.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(a.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(a.at(3, 0), 0xFF000000u); // never reached: index 0

    BmpSpec rle4;
    rle4.width = 3;
    rle4.height = 1;
    rle4.bit_count = 4;
    rle4.compression = 2;
    rle4.palette = {0x00000000, 0x00FF0000, 0x0000FF00};
    // In the 4-bit form a run alternates between the two halves of its byte, so 3 times 0x12 gives
    // 1, 2, 1 and not three equal pixels.
    rle4.pixels = {3, 0x12, 0, 1}; // 1 2 1
    const Image b = decode_ok(make_bmp(rle4));
    EXPECT_EQ(b.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b.at(1, 0), 0xFF00FF00u);
    EXPECT_EQ(b.at(2, 0), 0xFFFF0000u);
}

TEST(ImageCodecs, DamagedBmpsAreRefused)
{
    // Four texels of three bytes make 12 bytes, so these rows need no padding and the last byte of
    // the file is picture data. Cutting just one byte already leaves the last row incomplete.
    BmpSpec good;
    good.width = 4;
    good.height = 4;
    good.bit_count = 24;
    good.pixels.assign(4 * 12, 0x55);
    const std::vector<uint8_t> file = make_bmp(good);

    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(file.begin(), file.end() - 1);    // last row cut short
    // Twenty bytes hold the 14-byte file header and only the first six bytes of the header that
    // follows it.
    damaged.emplace_back(file.begin(), file.begin() + 20); // header cut short
    std::vector<uint8_t> huge = file;
    // Bytes 18 to 21 are the width, lowest byte first. At this width the row size no longer fits
    // in 32 bits, so the decoder has to refuse it before it computes or allocates with it.
    huge[18] = 0xFF;
    huge[19] = 0xFF;
    huge[20] = 0xFF;
    huge[21] = 0x7F; // 2^31 - 1 wide
    damaged.push_back(huge);
    std::vector<uint8_t> odd_depth = file;
    // Byte 28 is the low byte of the bit count, and 7 isn't a depth that bitmaps have.
    odd_depth[28] = 7;
    damaged.push_back(odd_depth);
    std::vector<uint8_t> bad_offset = file;
    // Bytes 10 and 11 are the low half of the offset to the pixels, which now points at least
    // 65535 bytes in, far behind the end of this small file.
    bad_offset[10] = 0xFF;
    bad_offset[11] = 0xFF;
    damaged.push_back(bad_offset);

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        Image picture;
        std::string error;
        EXPECT_FALSE(decode_image(damaged[i].data(), damaged[i].size(), picture, error)) << "case " << i;
        EXPECT_FALSE(error.empty());
    }
}

Image gradient(uint32_t w, uint32_t h)
{
    // Red runs from 0 to 255 across the width and green down the height, with blue fixed at 0x40.
    // Both sizes must be at least 2, since the steps divide by `w - 1` and `h - 1`.
    Image picture;
    picture.width = w;
    picture.height = h;
    picture.argb.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            picture.at(x, y) = 0xFF000000u | ((x * 255 / (w - 1)) << 16) | ((y * 255 / (h - 1)) << 8) | 0x40;
    return picture;
}

// Returns a signed int so that two channels can be subtracted; with unsigned values a small
// negative difference would wrap to a huge one. Shift 16 is red, 8 green and 0 blue.
int channel(uint32_t texel, int shift)
{
    return int((texel >> shift) & 0xFF);
}

TEST(ImageCodecs, JpegRoundTripKeepsThePictureWithinEightLevels)
{
    const Image original = gradient(40, 24);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encode_jpeg(original, 95, file, error)) << error;
    ASSERT_EQ(detect_format(file.data(), file.size()), FileFormat::Jpeg);

    const Image back = decode_ok(file);
    ASSERT_EQ(back.width, 40u);
    ASSERT_EQ(back.height, 24u);
    int worst = 0;
    // JPEG is lossy, so the texels are compared by their largest channel error over the whole
    // picture. Alpha isn't stored and must come back as 0xFF exactly.
    for (size_t i = 0; i < back.argb.size(); ++i)
    {
        EXPECT_EQ(back.argb[i] >> 24, 0xFFu);
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(channel(back.argb[i], shift) - channel(original.argb[i], shift)));
    }
    EXPECT_LE(worst, 8);
    // The gradient is still the right way round: red grows to the right, green downwards.
    EXPECT_LT(channel(back.at(2, 12), 16), channel(back.at(37, 12), 16));
    // The compared places lie far apart: red is 13 in column 2 and 241 in column 37, so an error
    // of 8 levels can't reverse the order.
    EXPECT_LT(channel(back.at(20, 2), 8), channel(back.at(20, 21), 8));
}

TEST(ImageCodecs, JpegEncodingDropsAlpha)
{
    Image picture = gradient(8, 8);
    // An encoder that multiplied colours by alpha would now produce a black picture. Red is 255 in
    // the last column, so a value above 200 rules that out.
    for (uint32_t& t : picture.argb)
        t &= 0x00FFFFFFu; // fully transparent
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encode_jpeg(picture, 90, file, error));
    const Image back = decode_ok(file);
    EXPECT_GT(channel(back.at(7, 7), 16), 200); // the colour survives although alpha was 0
}

TEST(ImageCodecs, TruncatedOrEmptyJpegFails)
{
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encode_jpeg(gradient(16, 16), 90, file, error));
    // Three bytes are enough to be recognised as a JPEG but hold nothing more; 40 bytes end among
    // the header tables, before any picture data.
    for (size_t keep : {size_t(3), size_t(40)})
    {
        Image picture;
        EXPECT_FALSE(decode_image(file.data(), keep, picture, error)) << keep;
    }
    // A default picture has no texels, and the encoder must report that as a failure instead of
    // writing a file without content.
    Image empty;
    EXPECT_FALSE(encode_jpeg(empty, 90, file, error));
}

// Writes the file through libpng directly, so the decoder is tested without relying on
// `encode_png`. The texels are 0xAARRGGBB, row by row from the top, and there must be `w * h` of
// them.
std::vector<uint8_t> make_png(const std::vector<uint32_t>& bgra, uint32_t w, uint32_t h, bool alpha)
{
    png_image png;
    // libpng's simplified interface requires the structure to be zeroed and its version set before
    // use.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> packed;
    for (uint32_t t : bgra)
    {
        // Taking the lowest byte first gives blue, green, red and then alpha, the order that the
        // BGR and BGRA formats name. Without `alpha` the fourth byte is left out altogether.
        packed.push_back(uint8_t(t));
        packed.push_back(uint8_t(t >> 8));
        packed.push_back(uint8_t(t >> 16));
        if (alpha)
            packed.push_back(uint8_t(t >> 24));
    }
    // The first call has no buffer and only reports the size needed; the second writes the file
    // and sets `size` to the bytes used. The row stride of 0 stands for tightly packed rows.
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, packed.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, packed.data(), 0, nullptr));
    out.resize(size);
    return out;
}

TEST(ImageCodecs, PngKeepsItsAlpha)
{
    // The four alphas differ and include 0 and a half-transparent red, so a decoder that forced
    // alpha to opaque or multiplied the colour by it would fail.
    const std::vector<uint32_t> texels = {0x80FF0000u, 0x00000000u, 0xFF00FF00u, 0x400000FFu};
    const Image picture = decode_ok(make_png(texels, 2, 2, true));
    ASSERT_EQ(picture.argb.size(), 4u);
    EXPECT_TRUE(picture.has_alpha);
    EXPECT_EQ(picture.at(0, 0), 0x80FF0000u);
    EXPECT_EQ(picture.at(1, 0), 0x00000000u);
    EXPECT_EQ(picture.at(0, 1), 0xFF00FF00u);
    EXPECT_EQ(picture.at(1, 1), 0x400000FFu);

    // The same texels without an alpha channel: the 0x80 of the first one never reaches the file,
    // and the decoder fills in 0xFF.
    const Image opaque = decode_ok(make_png(texels, 2, 2, false));
    EXPECT_FALSE(opaque.has_alpha);
    EXPECT_EQ(opaque.at(0, 0), 0xFFFF0000u);
}

TEST(ImageCodecs, PngAndBmpEncodersRoundTrip)
{
    Image picture = gradient(5, 3); // an odd width gives the bitmap rows padding
    // One texel gets its own colour and a partial alpha, so the PNG comparison covers alpha and
    // the bitmap comparison shows it replaced by 0xFF.
    picture.at(1, 1) = 0x40123456u;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encode_png(picture, file, error)) << error;
    const Image png = decode_ok(file);
    EXPECT_EQ(png.argb, picture.argb); // lossless, alpha kept

    // `file` still holds the PNG, so the encoder has to replace the contents. If it appended, the
    // decoder would see the PNG again and the texel at (1, 1) would keep its alpha of 0x40.
    ASSERT_TRUE(encode_bmp(picture, file, error)) << error;
    const Image bmp = decode_ok(file);
    ASSERT_EQ(bmp.argb.size(), picture.argb.size());
    for (size_t i = 0; i < bmp.argb.size(); ++i)
        EXPECT_EQ(bmp.argb[i], picture.argb[i] | 0xFF000000u); // alpha dropped
}

TEST(ImageCodecs, DamagedPngFails)
{
    std::vector<uint8_t> file = make_png({0xFFFFFFFFu, 0xFF000000u}, 2, 1, false);
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
    // chunk before it. A cut of only the end marker would leave the picture data whole.
    file.resize(file.size() - 20);
    Image picture;
    std::string error;
    EXPECT_FALSE(decode_image(file.data(), file.size(), picture, error));
}

TEST(ImageCodecs, DamagedFilesNeverCrashAndResultsStayConsistent)
{
    // Bytes overwritten at random places and files cut short, in every format: each decode either fails with a
    // reason or gives a picture whose texel count matches its size.
    BmpSpec bmp;
    // Five 4-bit pixels need three bytes, padded to four, so three rows make the 12 bytes assigned
    // here.
    bmp.width = 5;
    bmp.height = 3;
    bmp.bit_count = 4;
    bmp.palette.assign(16, 0x00808080);
    bmp.pixels.assign(12, 0x12);
    BmpSpec rle = bmp;
    rle.compression = 2;
    // A run of five, end of row, a run of two, end of row, then three literal indices 5 6 7 and
    // the end of the bitmap. The damage can thus hit run lengths, row ends and literal counts, the
    // places where a decoder could write outside the picture.
    rle.pixels = {5, 0x12, 0, 0, 2, 0x34, 0, 0, 0, 3, 0x56, 0x70, 0, 1};
    std::vector<uint8_t> jpeg, png;
    std::string error;
    ASSERT_TRUE(encode_jpeg(gradient(24, 16), 80, jpeg, error));
    ASSERT_TRUE(encode_png(gradient(9, 7), png, error));
    const std::vector<std::vector<uint8_t>> originals = {make_bmp(bmp), make_bmp(rle), jpeg, png};

    // A fixed seed makes the sequence repeat with the same C library, so a failure can be run
    // again.
    std::srand(7);
    int decoded = 0, refused = 0;
    for (const std::vector<uint8_t>& original : originals)
        for (int round = 0; round < 300; ++round)
        {
            std::vector<uint8_t> file = original;
            // One to four bytes change in each round. The first two bytes stay, which keeps the
            // whole bitmap signature; the PNG signature is longer, so some of those files are
            // refused as an unknown format.
            const int changes = 1 + std::rand() % 4;
            for (int c = 0; c < changes; ++c)
                file[2 + std::rand() % (file.size() - 2)] = uint8_t(std::rand()); // keep the signature
            // Every third round also cuts the file, to a length between 2 and one less than the
            // original.
            if (round % 3 == 0)
                file.resize(2 + std::rand() % (file.size() - 2));
            Image picture;
            if (decode_image(file.data(), file.size(), picture, error))
            {
                ++decoded;
                // The width is widened before multiplying, because a damaged header could give
                // sizes whose product overflows 32 bits.
                ASSERT_EQ(picture.argb.size(), size_t(picture.width) * picture.height);
                ASSERT_GT(picture.width, 0u);
            }
            else
            {
                ++refused;
                ASSERT_FALSE(error.empty());
            }
        }
    // Both results must occur among the 1200 files, or the loop would have exercised only one of
    // the two branches.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}

} // namespace

namespace
{

using platform::d3dx9::image::ImageInfo;
using platform::d3dx9::image::read_image_info;

// A picture whose every texel tells its place: red = x, green = y, blue = (x + y) / 2.
Image place_pattern(uint32_t width, uint32_t height)
{
    // Each channel keeps its low eight bits, so the pattern starts again after 256: column 299 has
    // red 43. Code that compares neighbouring or averaged texels has to stay away from those
    // jumps.
    Image picture;
    picture.width = width;
    picture.height = height;
    picture.argb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.at(x, y) = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) / 2 & 0xFF);
    return picture;
}

// A PNG of one pixel's data whose header claims width x height.
std::vector<uint8_t> png_header_only(uint32_t width, uint32_t height)
{
    Image tiny = place_pattern(1, 1);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(encode_png(tiny, file, error));
    // In a PNG the width is at byte 16 and the height at 20, highest byte first, after the 8-byte
    // signature and the chunk's length and type. 30000 becomes 00 00 75 30.
    for (int i = 0; i < 4; ++i)
    {
        file[16 + i] = uint8_t(width >> (24 - 8 * i));
        file[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored at 29. Without this step the file would be refused for a bad checksum and the test
    // would not reach the size limit.
    const uLong crc = crc32(crc32(0, nullptr, 0), file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return file;
}

} // namespace

// The size comes from the headers alone: a file cut right after them still tells it, and a header claiming more
// than the decoders take is refused there, before any pixel is allocated.
TEST(ImageCodecs, InfoComesFromTheHeadersAlone)
{
    std::vector<uint8_t> bmp, png, jpeg;
    std::string error;
    ASSERT_TRUE(encode_bmp(place_pattern(300, 200), bmp, error));
    ASSERT_TRUE(encode_png(place_pattern(120, 90), png, error));
    ASSERT_TRUE(encode_jpeg(place_pattern(640, 480), 80, jpeg, error));
    BmpSpec top_down;
    top_down.width = 7;
    // The sign only gives the row order, so the reported height must be 5 and not a negative
    // number turned into a huge unsigned one.
    top_down.height = -5;
    top_down.pixels.assign(24 * 5, 0);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        FileFormat format;
        uint32_t width, height;
    };
    // 54 bytes are exactly the two bitmap headers, 14 and 40. The two PNG claims bracket the size
    // limit: 16384 a side is still taken, 30000 isn't. The accepted one holds data for a single
    // pixel, so reading the information must not look at the picture data.
    const Case cases[] = {
        {"bitmap cut after its headers", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 54), true, FileFormat::Bmp,
         300, 200},
        {"top-down bitmap", make_bmp(top_down), true, FileFormat::Bmp, 7, 5},
        {"PNG", png, true, FileFormat::Png, 120, 90},
        {"JPEG", jpeg, true, FileFormat::Jpeg, 640, 480},
        {"PNG claiming 30000 x 30000", png_header_only(30000, 30000), false, FileFormat::Png, 0, 0},
        {"PNG claiming 16384 x 16384", png_header_only(16384, 16384), true, FileFormat::Png, 16384, 16384},
        {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, false, FileFormat::Unknown, 0, 0},
    };
    for (const Case& c : cases)
    {
        ImageInfo info;
        EXPECT_EQ(read_image_info(c.bytes.data(), c.bytes.size(), info, error), c.ok) << c.name << ": " << error;
        // The remaining fields of a refused case are only fillers, and what `info` holds after a
        // failure isn't checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(info.format, c.format) << c.name;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
    }
}

// Asked for at least a size, a bitmap comes as every n-th pixel of every n-th row and a JPEG through libjpeg's
// scaled decoding: never smaller than asked, far smaller than the picture, and the texels those of the picture at
// the places kept. Pictures smaller than asked come whole.
TEST(ImageCodecs, ReducedDecodingCoversTheSizeAskedFor)
{
    const Image source = place_pattern(100, 61);
    std::string error;
    for (int32_t sign : {1, -1}) // bottom-up and top-down files
    {
        BmpSpec spec;
        spec.width = 100;
        spec.height = sign * 61;
        spec.bit_count = 32;
        for (uint32_t row = 0; row < 61; ++row)
        {
            // The file is written in storage order: with a positive height stored row 0 is picture
            // row 60. Texels of four bytes need no row padding.
            const uint32_t y = sign > 0 ? 60 - row : row;
            for (uint32_t x = 0; x < 100; ++x)
                for (int b = 0; b < 4; ++b)
                    spec.pixels.push_back(uint8_t(source.at(x, y) >> (8 * b)));
        }
        const std::vector<uint8_t> file = make_bmp(spec);
        // The step is the largest that still covers both sizes. For 30 x 20 it is 3, from 100 / 30
        // and 61 / 20, which leaves 34 x 21 after rounding up. For 50 x 50 the height allows only
        // 1, so the picture comes whole although the width could be halved. A size of 0 x 0 asks
        // for no reduction.
        const struct
        {
            uint32_t least_w, least_h, width, height;
        } sizes[] = {{30, 20, 34, 21}, {50, 50, 100, 61}, {10, 1, 10, 7}, {0, 0, 100, 61}, {400, 400, 100, 61}};
        for (const auto& s : sizes)
        {
            Image picture;
            ASSERT_TRUE(
                platform::d3dx9::image::decode_bmp(file.data(), file.size(), picture, error, s.least_w, s.least_h))
                << error;
            ASSERT_EQ(picture.width, s.width) << s.least_w << " x " << s.least_h;
            ASSERT_EQ(picture.height, s.height) << s.least_w << " x " << s.least_h;
            // Recovers the step from the width by rounding up: 100 / 34 gives 3 and 100 / 10 gives
            // 10. The last row kept at step 3 is 20 * 3 = 60, still inside the 61 rows.
            const uint32_t step = (source.width + picture.width - 1) / picture.width;
            for (uint32_t y = 0; y < picture.height; ++y)
                for (uint32_t x = 0; x < picture.width; ++x)
                    ASSERT_EQ(picture.at(x, y), source.at(x * step, y * step)) << x << ", " << y << " of " << sign;
        }
    }

    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encode_jpeg(place_pattern(1000, 800), 90, jpeg, error));
    // The scales go in eighths of 1000 x 800. 125 x 100 is met exactly by one eighth, while a
    // width of 126 already needs two, giving 250. 600 needs five eighths, 625, and 900 the full
    // size, since seven eighths are only 875.
    const struct
    {
        uint32_t least_w, least_h, width, height;
    } scales[] = {{200, 100, 250, 200}, {125, 100, 125, 100}, {126, 10, 250, 200},
                  {600, 10, 625, 500},  {900, 10, 1000, 800}, {0, 0, 1000, 800}};
    for (const auto& s : scales)
    {
        Image picture;
        ASSERT_TRUE(platform::d3dx9::image::decode_jpeg(jpeg.data(), jpeg.size(), picture, error, s.least_w, s.least_h))
            << error;
        EXPECT_EQ(picture.width, s.width) << s.least_w << " x " << s.least_h;
        EXPECT_EQ(picture.height, s.height) << s.least_w << " x " << s.least_h;
        // A smooth stretch of the pattern keeps its colour at the reduced place.
        const uint32_t expected = place_pattern(1000, 800).at(40 * 1000 / picture.width, 40 * 800 / picture.height);
        // At one eighth, place 40 stands for 320 in the source, where the channels have started
        // again and read 64. None of the scales puts this place near a jump of the pattern, so 12
        // levels are enough for the averaging and the JPEG loss together.
        const uint32_t got = picture.at(40, 40);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(expected >> shift & 0xFF), 12) << s.least_w << " " << shift;
    }
}
