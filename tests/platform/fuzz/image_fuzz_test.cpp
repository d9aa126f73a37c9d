// Damaged BMP, JPEG and PNG files through the picture decoders under AddressSanitizer, from seeds this test makes:
// every picture is refused or decoded within its bytes, its size agrees with what its headers say, and a reduced
// decoding covers the size asked for.
#include "d3dx9/image/image.h"
#include "fuzz_support.h"
#include "platform/d3dx9/bmp_writer.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace
{

namespace image = platform::d3dx9::image;
using zmvo_fuzz::Bytes;

// Gives neighbouring pixels different values, packed as alpha, red, green, blue from the top byte
// down. Pixel x = 1, y = 2 has alpha 40, red 30, green 100 and blue 0x80, so 0x281E6480. From x =
// 9 the red product passes 255 and its high bits are OR-ed into alpha.
image::Image pattern(uint32_t width, uint32_t height)
{
    image::Image picture;
    picture.width = width;
    picture.height = height;
    picture.has_alpha = true;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.argb.push_back(uint32_t(x * 40) << 24 | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | 0x80);
    return picture;
}

// One seed comes from the project's own encoder; the others are built by hand, three pixels wide,
// to reach bit depths, compressions and row orders side by side.
std::vector<Bytes> bmp_seeds()
{
    std::vector<Bytes> seeds;
    std::string error;
    Bytes plain;
    image::encode_bmp(pattern(7, 5), plain, error);
    seeds.push_back(plain);
    // Uncompressed rows are padded to four bytes: three 24-bit pixels take 9 bytes plus 3 zeros,
    // three 16-bit pixels 6 plus 2. A negative height means the rows are stored top down.
    const struct
    {
        uint16_t bits;
        uint32_t compression;
        int32_t height;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> pixels;
        size_t palette;
    } kinds[] = {
        {1, 0, 2, {}, {0xA0, 0, 0, 0, 0x50, 0, 0, 0}, 2},
        {4, 0, -2, {}, {0x12, 0x30, 0, 0, 0x00, 0xF0, 0, 0}, 16},
        {8, 0, 2, {}, {1, 2, 3, 0, 3, 2, 1, 0}, 4},
        {8, 1, 2, {}, {3, 1, 0, 0, 0, 3, 3, 4, 5, 6, 0, 0, 1}, 7}, // RLE8: a run, end of line, an absolute run
        {4, 2, 2, {}, {3, 0x12, 0, 0, 0, 2, 0x70, 0, 0, 1}, 16},   // RLE4
        {16, 3, 2, {0xF800, 0x07E0, 0x001F}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, 0},
        {32, 3, -1, {0x00FF0000, 0x0000FF00, 0x000000FF}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        {24, 0, 1, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, 0},
    };
    for (const auto& k : kinds)
    {
        d3dx9_test::BmpSpec spec;
        spec.width = 3;
        spec.height = k.height;
        spec.bit_count = k.bits;
        spec.compression = k.compression;
        spec.masks = k.masks;
        // Each entry gets its own colour from its index, for example entry 2 is 0x224466.
        for (size_t i = 0; i < k.palette; ++i)
            spec.palette.push_back(uint32_t(i * 0x112233));
        spec.pixels = k.pixels;
        seeds.push_back(d3dx9_test::make_bmp(spec));
    }
    return seeds;
}

struct JpegTrap
{
    // Must stay the first member: on_jpeg_error gets a pointer to it and casts that to the whole
    // JpegTrap.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default one ends the process. Jumping back
// to the setjmp in jpeg_of turns an encoder error into an empty result instead.
void on_jpeg_error(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegTrap*>(info->err)->jump, 1);
}

// A JPEG of the pattern in grey or colour, baseline or progressive.
Bytes jpeg_of(const image::Image& picture, bool grey, bool progressive, int quality)
{
    jpeg_compress_struct info;
    JpegTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_jpeg_error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Set before the first compressor call, so that an error in a later one has somewhere to land.
    // The empty result is then refused by fuzz().
    if (setjmp(trap.jump))
    {
        jpeg_destroy_compress(&info);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the output itself, which is why it is released with
    // free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 4;
    // A 32-bit ARGB value lies in little-endian memory as blue, green, red, alpha; this layout
    // reads it directly and ignores the fourth byte.
    info.in_color_space = JCS_EXT_BGRX;
    // Derives its settings from in_color_space, so it follows that field, and it would overwrite
    // the grey, progressive and quality choices if it came after them.
    jpeg_set_defaults(&info);
    if (grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop keeps no counter.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(picture.argb.data() + size_t(info.next_scanline) * picture.width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress has flushed the output.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Sides such as 9, 7 and 17 are no multiple of the 8-pixel block, so the seeds also contain partly
// filled edge blocks.
std::vector<Bytes> jpeg_seeds()
{
    return {jpeg_of(pattern(9, 7), false, false, 90), jpeg_of(pattern(17, 16), true, false, 50),
            jpeg_of(pattern(16, 9), false, true, 75)};
}

// Takes only the size from the picture; the samples are i * 37 cut to a byte, so byte 7 is 259 -
// 256 = 3. Returns nothing when libpng fails to write.
Bytes png_of(const image::Image& picture, uint32_t format)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = format;
    // PNG_IMAGE_SIZE reads width, height and format from png, so all three must be set by now.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37);
    png_alloc_size_t size = 0;
    // A null destination makes libpng only report the size needed; the second call then writes
    // into a buffer of that size.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

std::vector<Bytes> png_seeds()
{
    std::string error;
    Bytes ours;
    image::encode_png(pattern(6, 5), ours, error);
    return {ours, png_of(pattern(5, 3), PNG_FORMAT_GRAY), png_of(pattern(4, 4), PNG_FORMAT_GA),
            png_of(pattern(3, 7), PNG_FORMAT_RGB)};
}

// One damaged picture: whatever the headers and the decoders say, they say it consistently.
void check(const Bytes& bytes, uint32_t round)
{
    // Freed by its destructor even when a failed ASSERT leaves this function early.
    const zmvo_fuzz::ExactBlock block(bytes);
    std::string error;
    image::ImageInfo info;
    const bool has_info = image::read_image_info(block.data, block.size, info, error);
    if (has_info)
    {
        ASSERT_GT(info.width, 0u);
        ASSERT_LE(info.width, image::kMaxImageSide);
        ASSERT_GT(info.height, 0u);
        ASSERT_LE(info.height, image::kMaxImageSide);
    }
    image::Image whole;
    if (image::decode_image(block.data, block.size, whole, error))
    {
        ASSERT_TRUE(has_info) << "decoded what its headers did not describe";
        ASSERT_EQ(whole.width, info.width);
        ASSERT_EQ(whole.height, info.height);
        ASSERT_EQ(whole.argb.size(), size_t(whole.width) * whole.height);
        // Both stay between 1 and the full side, so the request never exceeds the picture.
        // Dividing by 7 makes the height change more slowly than the width: round 23 on a 7 x 5
        // picture asks for 3 x 4.
        const uint32_t least_w = 1 + round % whole.width, least_h = 1 + (round / 7) % whole.height;
        image::Image reduced;
        if (image::decode_image(block.data, block.size, reduced, error, least_w, least_h))
        {
            ASSERT_GE(reduced.width, least_w);
            ASSERT_GE(reduced.height, least_h);
            ASSERT_LE(reduced.width, whole.width);
            ASSERT_LE(reduced.height, whole.height);
            ASSERT_EQ(reduced.argb.size(), size_t(reduced.width) * reduced.height);
        }
    }
}

void fuzz(std::vector<Bytes> seeds, std::vector<std::string> tokens, uint32_t seed)
{
    // The seed makers signal failure with an empty result, so it is caught here, before the
    // vectors are moved into the mutator.
    for (const Bytes& s : seeds)
        ASSERT_FALSE(s.empty());
    zmvo_fuzz::Mutator mutator(std::move(seeds), std::move(tokens), seed);
    uint32_t round = 0;
    const long inputs = zmvo_fuzz::run(mutator, [&](const Bytes& bytes) { check(bytes, round++); });
    EXPECT_GT(inputs, 100);
}

TEST(ImageFuzz, DamagedBitmapsAreDecodedWithinTheirBytes)
{
    // Tokens with zero bytes need an explicit length, since a string built from a plain literal
    // ends at the first zero.
    fuzz(bmp_seeds(), {"BM", std::string("\x28\0\0\0", 4), std::string("\x0C\0\0\0", 4), std::string("\0\0", 2)},
         20261222);
}

TEST(ImageFuzz, DamagedJpegsAreDecodedWithinTheirBytes)
{
    fuzz(jpeg_seeds(), {"\xFF\xD8", "\xFF\xD9", "\xFF\xC0", "\xFF\xC2", "\xFF\xC4", "\xFF\xDA", "\xFF\xDB", "\xFF\xEE"},
         20261223);
}

TEST(ImageFuzz, DamagedPngsAreDecodedWithinTheirBytes)
{
    // The chunk names go in bare, without a length or checksum of their own.
    fuzz(png_seeds(), {"IHDR", "IDAT", "IEND", "PLTE", "tRNS", "\x89PNG\r\n\x1a\n"}, 20261224);
}

} // namespace
