// The layer's one BMP writer and one PNG writer: 32-bit 0xAARRGGBB rows in, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::common
{

// A picture to write, borrowed from its owner: height rows of width texels 0xAARRGGBB (straight alpha), the top
// row first, each row starting `stride` texels after the one before (0: rows are packed, stride = width).
struct ArgbRows
{
    const uint32_t* texels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    std::size_t stride = 0;
};

// A 24-bit bottom-up BMP file (BITMAPINFOHEADER, 72 dpi) of the picture's colours, alpha dropped. False, with a
// short reason and `out` untouched, for an empty picture or one too large for the format's 32-bit fields.
bool write_bmp(const ArgbRows& picture, std::vector<uint8_t>* out, std::string* error);

enum class PngAlpha
{
    Keep, // 8-bit RGBA
    Drop, // 8-bit RGB
};

// An 8-bit PNG file of the picture. False, with libpng's reason and `out` untouched, when it cannot be encoded.
bool write_png(const ArgbRows& picture, PngAlpha alpha, std::vector<uint8_t>* out, std::string* error);

// One row of `width` texels as B, G, R bytes, the colour layout both file formats store.
void pack_bgr(const uint32_t* texels, uint32_t width, uint8_t* row);

// Writes bytes as the whole content of path. False, with the reason, when the file cannot be written completely.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

} // namespace platform::common
