// BMP by hand (a header and padded rows); PNG through the libpng backend in png/.
#include "common/image_io.h"

#include "common/png/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace platform::common
{
namespace
{

// The stride counts texels, not bytes; 0 stands for rows packed without a gap.
std::size_t stride_of(const ArgbRows& picture)
{
    return picture.stride == 0 ? picture.width : picture.stride;
}

// A stride shorter than the width is refused because rows would overlap; a stride of 0 passes,
// since stride_of turns it into the width.
bool check_picture(const ArgbRows& picture, std::string* error)
{
    if (picture.texels == nullptr || picture.width == 0 || picture.height == 0 || stride_of(picture) < picture.width)
    {
        *error = "empty picture";
        return false;
    }
    // Both formats keep the sides in signed 32-bit fields.
    if (picture.width > uint32_t(std::numeric_limits<int32_t>::max()) ||
        picture.height > uint32_t(std::numeric_limits<int32_t>::max()))
    {
        *error = "picture too large";
        return false;
    }
    return true;
}

// Low byte first, whatever the host's byte order: 24 is stored as 18 00 in hex.
void put16(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

bool encode_bmp(const ArgbRows& picture, std::vector<uint8_t>* out, std::string* error)
{
    constexpr uint32_t kHeaderBytes = 14 + 40;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
    // ~3 = 16. With both sides below 2^31, the 64-bit products cannot overflow.
    const uint64_t row_bytes = (uint64_t(picture.width) * 3 + 3) & ~uint64_t(3);
    const uint64_t pixel_bytes = row_bytes * picture.height;
    // The header's share is subtracted from the limit so that the whole file's size still fits its
    // 32-bit field.
    if (pixel_bytes > std::numeric_limits<uint32_t>::max() - kHeaderBytes)
    {
        *error = "picture too large for a bitmap file";
        return false;
    }
    // The zero fill supplies the row padding and the header fields not set below, such as
    // compression (0, none).
    std::vector<uint8_t> file(kHeaderBytes + pixel_bytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, uint32_t(file.size()));
    put32(h + 10, kHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, picture.width);
    put32(h + 22, picture.height); // positive: the bottom row is stored first
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, uint32_t(pixel_bytes));
    put32(h + 38, 2835); // 72 dpi
    put32(h + 42, 2835);
    // Here y counts rows in the file, so the source is read from the bottom up: with a height of
    // 3, y = 0 takes row 2.
    for (uint32_t y = 0; y < picture.height; ++y)
        pack_bgr(picture.texels + std::size_t(picture.height - 1 - y) * stride_of(picture), picture.width,
                 h + kHeaderBytes + std::size_t(y) * row_bytes);
    *out = std::move(file);
    return true;
}

} // namespace

// On failure out keeps its old contents, as encode_bmp moves the file in only once it is complete.
bool write_bmp(const ArgbRows& picture, std::vector<uint8_t>* out, std::string* error)
{
    if (!check_picture(picture, error))
        return false;
    try
    {
        return encode_bmp(picture, out, error);
    }
    catch (const std::bad_alloc&)
    {
        *error = "out of memory";
        return false;
    }
}

bool write_png(const ArgbRows& picture, PngAlpha alpha, std::vector<uint8_t>* out, std::string* error)
{
    if (!check_picture(picture, error))
        return false;
    try
    {
        return png::encode_png(picture, stride_of(picture), alpha == PngAlpha::Keep, out, error);
    }
    catch (const std::bad_alloc&)
    {
        *error = "out of memory";
        return false;
    }
}

// Drops alpha and stores blue first: 0xFF112233 becomes 33 22 11. Exactly width * 3 bytes are
// written, so the caller's padding stays untouched.
void pack_bgr(const uint32_t* texels, uint32_t width, uint8_t* row)
{
    for (std::size_t x = 0; x < width; ++x)
    {
        row[x * 3 + 0] = uint8_t(texels[x]);
        row[x * 3 + 1] = uint8_t(texels[x] >> 8);
        row[x * 3 + 2] = uint8_t(texels[x] >> 16);
    }
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        *error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may overwrite errno.
    const int write_error = errno;
    // Closing flushes buffered data, so a full disk may show up only here; the file is closed even
    // after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        *error = std::strerror(written ? errno : write_error);
        return false;
    }
    return true;
}

} // namespace platform::common
