// The layer's BMP and PNG writers, read back through the layer's own decoders.
#include "common/image_io.h"
#include "d3dx9/image/image.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace platform::common;
namespace image = platform::d3dx9::image;

// Every texel different, alpha varying too, so that a swapped channel, a flipped row or a shifted column shows.
std::vector<uint32_t> pattern(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> texels(size_t(width) * height);
    // The texel at x = 1, y = 2 is 0x601C7887: alpha 0x10 + 80, red 28, green 120, blue 0x80 + 1 +
    // 6. Each channel must stay within its byte, which holds up to 10 columns and 5 rows; a larger
    // shape would spill one channel into the next.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            texels[size_t(y) * width + x] =
                uint32_t(0x10 + 40 * y) << 24 | (x * 28) << 16 | (y * 60) << 8 | uint32_t(0x80 + x + 3 * y);
    return texels;
}

// A failed decode is recorded with EXPECT, because the fatal ASSERT form cannot be used in a
// function that returns a value. The caller goes on with whatever picture holds.
image::Image decode(const std::vector<uint8_t>& file)
{
    image::Image picture;
    std::string error;
    EXPECT_TRUE(image::decode_image(file.data(), file.size(), picture, error)) << error;
    return picture;
}

struct Shape
{
    const char* name;
    uint32_t width;
    uint32_t height;
    size_t stride; // texels; 0 for packed rows
};

// Odd widths give the bitmap rows padding; a stride wider than the picture must be skipped, not read.
const Shape kShapes[] = {{"1 x 1", 1, 1, 0},       {"odd width", 5, 3, 0},  {"width a multiple of 4", 4, 2, 0},
                         {"wide stride", 3, 4, 7}, {"one column", 1, 5, 0}, {"one row", 9, 1, 0}};

// The texels of a shape, laid out with its stride; the gaps hold a colour that must never reach the file.
std::vector<uint32_t> rows_of(const Shape& s, const std::vector<uint32_t>& texels)
{
    const size_t stride = s.stride ? s.stride : s.width;
    // The pattern's alpha stays below 0xFF for these shapes, so the filler cannot be mistaken for
    // a real texel. The 3 x 4 shape with stride 7 has 28 texels of memory, 16 of them filler.
    std::vector<uint32_t> memory(stride * s.height, 0xFFFF00FFu);
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x)
            memory[y * stride + x] = texels[size_t(y) * s.width + x];
    return memory;
}

TEST(ImageIo, EveryWriterRoundTripsThroughTheLayersDecoders)
{
    for (const Shape& s : kShapes)
    {
        SCOPED_TRACE(s.name);
        const std::vector<uint32_t> texels = pattern(s.width, s.height);
        const std::vector<uint32_t> memory = rows_of(s, texels);
        // The stride goes in as written, so a 0 tests the writer's own handling of packed rows.
        // The rows only point into memory, which has to outlive them.
        const ArgbRows rows{memory.data(), s.width, s.height, s.stride};
        // Shared by all three writes, so each must replace the earlier contents; the exact size
        // check on the bitmap would catch an append.
        std::vector<uint8_t> file;
        std::string error;

        ASSERT_TRUE(write_png(rows, PngAlpha::Keep, &file, &error)) << error;
        image::Image png = decode(file);
        EXPECT_EQ(png.width, s.width);
        EXPECT_EQ(png.height, s.height);
        EXPECT_TRUE(png.has_alpha);
        EXPECT_EQ(png.argb, texels) << "lossless, alpha kept";

        ASSERT_TRUE(write_png(rows, PngAlpha::Drop, &file, &error)) << error;
        png = decode(file);
        EXPECT_FALSE(png.has_alpha);
        ASSERT_EQ(png.argb.size(), texels.size());
        // Dropping alpha makes a texel opaque and leaves its colour as it was, not blended:
        // 0x601C7887 comes back as 0xFF1C7887.
        for (size_t i = 0; i < texels.size(); ++i)
            EXPECT_EQ(png.argb[i], texels[i] | 0xFF000000u) << i;

        ASSERT_TRUE(write_bmp(rows, &file, &error)) << error;
        // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16,
        // while 4 pixels take 12 and need none. The 54 below is the 14-byte file header plus the
        // 40-byte info header.
        const size_t row_bytes = (size_t(s.width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(file.size(), 54 + row_bytes * s.height);
        EXPECT_EQ(file[28], 24) << "24 bits a pixel";
        image::Image bmp = decode(file);
        EXPECT_EQ(bmp.width, s.width);
        EXPECT_EQ(bmp.height, s.height);
        ASSERT_EQ(bmp.argb.size(), texels.size());
        for (size_t i = 0; i < texels.size(); ++i)
            EXPECT_EQ(bmp.argb[i], texels[i] | 0xFF000000u) << i;
    }
}

TEST(ImageIo, BitmapsAreStoredBottomRowFirstAsTheirHeaderSays)
{
    // Every colour byte is different, so the expected bytes show both the row order and the blue,
    // green, red order within a pixel, with one zero of padding per row.
    const uint32_t texels[] = {0xFF112233u, 0xFF445566u}; // 1 x 2: top, then bottom
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(write_bmp(ArgbRows{texels, 1, 2, 0}, &file, &error));
    ASSERT_EQ(file.size(), 54u + 2 * 4);
    // This is the low byte of the signed height field; a top-down bitmap would store -2, which
    // puts 0xFE here.
    EXPECT_EQ(file[22], 2) << "a positive height: bottom-up";
    EXPECT_EQ((std::vector<uint8_t>(file.begin() + 54, file.end())),
              (std::vector<uint8_t>{0x66, 0x55, 0x44, 0, 0x33, 0x22, 0x11, 0}));
}

TEST(ImageIo, PicturesWithoutPixelsAreRefusedAndLeaveTheOutputAlone)
{
    // Only one texel stands behind these rows, so a writer has to refuse the larger shapes before
    // it reads any pixels.
    const uint32_t one = 0xFF000000u;
    const ArgbRows refused[] = {
        {nullptr, 1, 1, 0},
        {&one, 0, 1, 0},
        {&one, 1, 0, 0},
        {&one, 2, 1, 1},                     // a stride shorter than a row
        {&one, 0x80000000u, 1, 0x80000000u}, // wider than the formats' fields
    };
    for (const ArgbRows& rows : refused)
    {
        SCOPED_TRACE(std::to_string(rows.width) + " x " + std::to_string(rows.height));
        // Filled beforehand so that a writer which cleared or partly filled the output before
        // refusing would be noticed.
        std::vector<uint8_t> file = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(write_bmp(rows, &file, &error));
        EXPECT_FALSE(error.empty());
        // Emptied so that the PNG writer has to supply its own message and cannot pass on the
        // bitmap writer's.
        error.clear();
        EXPECT_FALSE(write_png(rows, PngAlpha::Keep, &file, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(file, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(ImageIo, FilesAreWrittenWholeOrTheFailureIsTold)
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/image-io-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/picture.png";
    const uint32_t texels[] = {0x80FF0000u, 0xFF00FF00u};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(write_png(ArgbRows{texels, 2, 1, 0}, PngAlpha::Keep, &file, &error));
    ASSERT_TRUE(write_file(path, file, &error)) << error;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // One byte more than expected: a file that is too long fills it and fails the comparison, and
    // the resize to the count read makes a short one fail too.
    std::vector<uint8_t> back(file.size() + 1);
    back.resize(std::fread(back.data(), 1, back.size(), in));
    std::fclose(in);
    EXPECT_EQ(back, file);
    EXPECT_EQ(decode(back).argb, (std::vector<uint32_t>{0x80FF0000u, 0xFF00FF00u}));

    error.clear();
    // The parent folders do not exist, so the file cannot be opened, and the failure has to come
    // back as false with a message.
    EXPECT_FALSE(write_file(std::string(folder) + "/no/such/folder/picture.png", file, &error));
    EXPECT_FALSE(error.empty());
    // The picture goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
