// Windows bitmap files: 1, 4 and 8 bits with palette (uncompressed or RLE), 16, 24 and 32 bits (plain or with bit
// masks), bottom-up and top-down. Every read is checked against the buffer, so a truncated or damaged file fails.
#include "d3dx9/image/image.h"

#include <algorithm>
#include <cstring>

namespace platform::d3dx9::image
{
namespace
{

// Values of the header's compression field. The 12-byte header has no such field and keeps this
// default.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
// Like kBitFields, but with a fourth mask, for alpha.
constexpr uint32_t kAlphaBitFields = 6;

// Built from single bytes, so the pointer needs no alignment and the host's byte order does not
// matter.
uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a plain int would overflow when the top byte is 0x80 or
// more.
uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One channel described by a bit mask, widened to 8 bits.
struct Channel
{
    // 0 means the picture lacks this channel, and extract then returns the caller's substitute.
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Finds the lowest set bit and the length of the run above it: 0x03E0 gives shift 5 and bits
    // 5. An empty mask must return early, or the first loop would never meet a set bit.
    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        // The limit of 32 stops a mask that reaches the top bit from causing a shift by the full
        // width, which is undefined.
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
            ++bits;
    }

    // Returns the channel as 0 to 255, or `missing` when there is no mask. Callers pass 255 for
    // alpha, making the pixel opaque, and 0 for colours.
    uint32_t extract(uint32_t value, uint32_t missing) const
    {
        if (!mask)
            return missing;
        const uint32_t v = (value & mask) >> shift;
        // Wide channels lose their low bits: a 10-bit 1023 becomes 255.
        if (bits >= 8)
            return v >> (bits - 8);
        const uint32_t max = (1u << bits) - 1;
        // Scales with rounding so that the largest value reaches 255. For 5 bits, 31 gives 255 and
        // 16 gives (4080 + 15) / 31 = 132.
        return (v * 255 + max / 2) / max;
    }
};

// What parse_bmp learns from either header kind. Its sizes can be trusted to be in range only
// after parse_bmp has returned true.
struct Header
{
    int64_t width = 0;
    int64_t height = 0; // negative: top-down
    uint32_t bit_count = 0;
    uint32_t compression = kRgb;
    uint32_t colours_used = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    // Counted from the start of the file, and moved on when masks sit between header and palette.
    size_t palette_offset = 0;
    size_t palette_entry_size = 4;
};

// Always returns false, so a check can set its reason and leave in one statement.
bool fail_with(std::string& error, const char* reason)
{
    error = reason;
    return false;
}

// Run-length data, always bottom-up; pixels it never reaches keep palette index 0.
bool decode_rle(const uint8_t* p, const uint8_t* end, bool four_bit, uint32_t width, uint32_t height,
                std::vector<uint8_t>& indices)
{
    uint32_t x = 0, y = 0; // y counts rows from the bottom
    // Pixels outside the picture are dropped while x still advances. Lines do not wrap at the
    // width: only the end-of-line and delta codes change y. The rows are flipped here, so
    // `indices`, which must hold width * height entries, ends up top row first.
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indices[size_t(height - 1 - y) * width + x] = index;
        ++x;
    };
    while (p + 2 <= end)
    {
        const uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0)
        {
            // In 4-bit data the value byte holds two indices used in turn, high half first: count
            // 5 with 0x12 gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count; ++i)
                put(four_bit ? uint8_t((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) // end of line
        {
            x = 0;
            ++y;
        }
        else if (value == 1) // end of bitmap
            return true;
        else if (value == 2) // delta
        {
            if (p + 2 > end)
                return false;
            // A delta moves only right and up; the pixels it skips keep index 0.
            x += p[0];
            y += p[1];
            p += 2;
        }
        else // absolute run of `value` pixels, padded to a 16-bit boundary
        {
            // Five 4-bit pixels take 3 bytes and are padded to 4. Skipping the padding matters,
            // since the next code pair starts after it.
            const size_t bytes = four_bit ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < padded)
                return false;
            for (uint32_t i = 0; i < value; ++i)
                put(four_bit ? uint8_t((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            p += padded;
        }
        // No row is left to fill, so whatever data follows is ignored.
        if (y >= height)
            return true;
    }
    return true; // a missing end marker still leaves a usable picture
}

// The headers of a bitmap file, checked: everything a decoder or a size query needs before the pixels.
bool parse_bmp(const uint8_t* data, size_t size, Header& h, uint32_t& bits_offset, std::string& error)
{
    // 26 bytes are the file header plus the smallest info header, which covers the two fixed reads
    // below.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return fail_with(error, "not a bitmap file");
    // Only read here; decode_bmp checks it against the file size before using it.
    bits_offset = read32(data + 10);
    const uint32_t info_size = read32(data + 14);
    if (info_size < 12 || size_t(14) + info_size > size)
        return fail_with(error, "bitmap header truncated");
    const uint8_t* info = data + 14;

    // These sizes are unsigned, so such a picture is always bottom-up.
    if (info_size == 12) // the old core header: 16-bit sizes, 3-byte palette entries
    {
        h.width = read16(info + 4);
        h.height = read16(info + 6);
        h.bit_count = read16(info + 10);
        h.palette_entry_size = 3;
        h.palette_offset = 14 + 12;
    }
    else
    {
        // The fields read below reach to byte 36 of the info header, so an in-between size is
        // refused first.
        if (info_size < 40)
            return fail_with(error, "bitmap header truncated");
        h.width = int32_t(read32(info + 4));
        // The cast to a signed type keeps the sign when widened: 0xFFFFFF9C is -100, a top-down
        // picture of 100 rows.
        h.height = int32_t(read32(info + 8));
        h.bit_count = read16(info + 14);
        h.compression = read32(info + 16);
        h.colours_used = read32(info + 32);
        h.palette_offset = 14 + info_size;
        if (h.compression == kBitFields || h.compression == kAlphaBitFields)
        {
            const int mask_count = h.compression == kAlphaBitFields ? 4 : 3;
            // The masks lie inside the header when it is long enough: 52 bytes for three masks, 56
            // for four.
            if (info_size >= 40 + 4u * mask_count)
            {
                for (int i = 0; i < mask_count; ++i)
                    h.masks[i] = read32(info + 40 + 4 * i);
                // A header this long has room for an alpha mask, which is taken even when the
                // compression names only three.
                if (info_size >= 56)
                    h.masks[3] = read32(info + 52);
            }
            else // masks follow the 40-byte header
            {
                if (h.palette_offset + 4u * mask_count > size)
                    return fail_with(error, "bitmap masks truncated");
                for (int i = 0; i < mask_count; ++i)
                    h.masks[i] = read32(data + h.palette_offset + 4 * i);
                // The palette position moves past the masks: with a 40-byte header and three
                // masks, from 54 to 66.
                h.palette_offset += 4u * mask_count;
            }
        }
    }

    // 64-bit arithmetic: a height of INT32_MIN (top-down and absurd) has no 32-bit magnitude.
    const int64_t abs_height = h.height < 0 ? -h.height : h.height;
    // From here both sides are between 1 and kMaxImageSide. The callers' narrowing casts, and
    // height - 1 in decode_bmp, depend on this.
    if (h.width <= 0 || abs_height <= 0 || h.width > kMaxImageSide || abs_height > kMaxImageSide)
        return fail_with(error, "bitmap size out of range");

    const uint32_t bpp = h.bit_count;
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    if (!paletted && bpp != 16 && bpp != 24 && bpp != 32)
        return fail_with(error, "unsupported bitmap depth");
    if (h.compression == kRle8 && bpp != 8)
        return fail_with(error, "RLE8 needs 8 bits per pixel");
    if (h.compression == kRle4 && bpp != 4)
        return fail_with(error, "RLE4 needs 4 bits per pixel");
    if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4 && h.compression != kBitFields &&
        h.compression != kAlphaBitFields)
        return fail_with(error, "unsupported bitmap compression");
    if ((h.compression == kBitFields || h.compression == kAlphaBitFields) && bpp != 16 && bpp != 32)
        return fail_with(error, "bit masks need 16 or 32 bits per pixel");
    // decode_rle writes from the bottom row up and has no other order.
    if (h.height < 0 && (h.compression == kRle4 || h.compression == kRle8))
        return fail_with(error, "run-length bitmaps cannot be top-down");
    return true;
}

} // namespace

// Reads the headers only and reports the full picture size. Palette and pixels are not looked at,
// so success here does not mean that decode_bmp will succeed.
bool read_bmp_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error)
{
    Header h;
    uint32_t bits_offset = 0;
    if (!parse_bmp(data, size, h, bits_offset, error))
        return false;
    out.format = FileFormat::Bmp;
    out.width = uint32_t(h.width);
    out.height = uint32_t(h.height < 0 ? -h.height : h.height);
    out.has_alpha = h.compression == kAlphaBitFields || ((h.compression == kBitFields) && h.masks[3] != 0);
    return true;
}

// Decodes to 32-bit ARGB, top row first. The result can be smaller than the file's picture, but no
// smaller than the least size unless the picture itself is; a least size of 0 on either side keeps
// it whole. `out` is filled in before the pixel checks, so only a true return makes it valid.
bool decode_bmp(const uint8_t* data, size_t size, Image& out, std::string& error, uint32_t least_width,
                uint32_t least_height)
{
    Header h;
    uint32_t bits_offset = 0;
    if (!parse_bmp(data, size, h, bits_offset, error))
        return false;
    const int64_t abs_height = h.height < 0 ? -h.height : h.height;
    const uint32_t width = uint32_t(h.width), height = uint32_t(abs_height);
    const bool top_down = h.height < 0;
    // Every step-th pixel of every step-th row, as long as the result still covers the size asked for: a picture
    // far larger than its texture is never held whole.
    uint32_t step = 1;
    // A 1000 x 600 picture wanted at 256 x 256 gives min(3, 2) = 2, hence 500 x 300. A picture
    // smaller than the wanted size divides to 0, which max raises to 1.
    if (least_width > 0 && least_height > 0)
        step = std::max(1u, std::min(width / least_width, height / least_height));
    // Rounded up so the first pixel of a partial step counts: width 5 at step 2 gives columns 0, 2
    // and 4. The last column taken is never beyond the picture.
    const uint32_t out_width = (width + step - 1) / step, out_height = (height + step - 1) / step;

    const uint32_t bpp = h.bit_count;
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;

    std::vector<uint32_t> palette;
    if (paletted)
    {
        // A stored count of 0 stands for the full palette of the depth, such as 16 entries for 4
        // bits.
        uint32_t count = h.colours_used ? h.colours_used : (1u << bpp);
        if (count > 256)
            count = 256;
        // Palettes cut short by a careless writer keep the entries that are there.
        const size_t palette_end = bits_offset > h.palette_offset && bits_offset <= size ? bits_offset : size;
        // Counts the whole entries between the palette's start and the pixels, or the end of the
        // file when the pixel offset is no usable limit. This keeps the reads below inside the
        // buffer.
        const size_t available =
            h.palette_offset < palette_end ? (palette_end - h.palette_offset) / h.palette_entry_size : 0;
        if (count > available)
            count = uint32_t(available);
        if (count == 0)
            return fail_with(error, "bitmap palette missing");
        palette.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* e = data + h.palette_offset + i * h.palette_entry_size;
            // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored
            // and the colour made opaque.
            palette[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
    }
    if (bits_offset >= size)
        return fail_with(error, "bitmap pixels missing");
    const uint8_t* bits = data + bits_offset;
    const uint8_t* end = data + size;

    out.width = out_width;
    out.height = out_height;
    out.has_alpha = false;
    out.argb.assign(size_t(out_width) * out_height, 0xFF000000u);
    // An index past a short palette gives opaque black instead of reading beyond it.
    auto colour_of = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0xFF000000u; };

    if (h.compression == kRle8 || h.compression == kRle4)
    {
        // Run-length data has no fixed row positions, so the picture is unpacked at full size, one
        // byte per pixel, and the step is applied afterwards. The rows are already top-down here.
        std::vector<uint8_t> indices(size_t(width) * height, 0);
        if (!decode_rle(bits, end, h.compression == kRle4, width, height, indices))
            return fail_with(error, "run-length data damaged");
        for (uint32_t y = 0; y < out_height; ++y)
            for (uint32_t x = 0; x < out_width; ++x)
                out.argb[size_t(y) * out_width + x] = colour_of(indices[size_t(y) * step * width + size_t(x) * step]);
        return true;
    }

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
    const size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    // The last row needs only its pixels, not its padding.
    const size_t last_row = (size_t(width) * bpp + 7) / 8;
    // This one check covers every read in the loop below, which therefore tests nothing per pixel.
    if (size_t(end - bits) < stride * (height - 1) + last_row)
        return fail_with(error, "bitmap pixels truncated");

    // Default channels have no mask, so without an alpha mask each pixel comes out opaque.
    Channel red, green, blue, alpha;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields)
    {
        red = Channel(h.masks[0]);
        green = Channel(h.masks[1]);
        blue = Channel(h.masks[2]);
        alpha = Channel(h.masks[3]);
        out.has_alpha = h.masks[3] != 0;
    }
    else if (bpp == 16)
    {
        // Plain 16-bit pixels hold 5 bits per colour, with the top bit unused.
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    }

    for (uint32_t y = 0; y < out_height; ++y)
    {
        // Output row y is picture row y * step from the top, stored at that row or counted from the bottom.
        const uint32_t row = top_down ? y * step : height - 1 - y * step;
        const uint8_t* src = bits + stride * row;
        uint32_t* dst = &out.argb[size_t(y) * out_width];
        for (uint32_t ox = 0; ox < out_width; ++ox)
        {
            const uint32_t x = ox * step;
            switch (bpp)
            {
            case 1:
                // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted down by 5.
                dst[ox] = colour_of((src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // Even pixels sit in the high half of the byte, odd ones in the low half.
                dst[ox] = colour_of((x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4));
                break;
            case 8:
                dst[ox] = colour_of(src[x]);
                break;
            case 16: {
                const uint32_t v = read16(src + 2 * x);
                dst[ox] = (alpha.extract(v, 255) << 24) | (red.extract(v, 0) << 16) | (green.extract(v, 0) << 8) |
                          blue.extract(v, 0);
                break;
            }
            case 24:
                // The bytes are stored blue, green, red, so red is the third one.
                dst[ox] = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
                break;
            case 32: {
                const uint32_t v = read32(src + 4 * x);
                if (h.compression == kRgb) // the fourth byte of a plain 32-bit bitmap is unused
                    dst[ox] = 0xFF000000u | (v & 0x00FFFFFFu);
                else
                    dst[ox] = (alpha.extract(v, 255) << 24) | (red.extract(v, 0) << 16) | (green.extract(v, 0) << 8) |
                              blue.extract(v, 0);
                break;
            }
            }
        }
    }
    return true;
}

} // namespace platform::d3dx9::image
