// Decoded pictures as D3DX handles them: 32-bit 0xAARRGGBB texels, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3dx9::image
{

enum class FileFormat
{
    Unknown,
    Bmp,
    Jpeg,
    Png,
};

// A picture in memory. On this little-endian layer a texel's bytes are B, G, R, A: the A8R8G8B8 layout.
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb; // width x height texels, row by row from the top
    bool has_alpha = false;     // the file carried an alpha channel (otherwise every alpha is 0xFF)

    uint32_t& at(uint32_t x, uint32_t y)
    {
        return argb[size_t(y) * width + x];
    }
    uint32_t at(uint32_t x, uint32_t y) const
    {
        return argb[size_t(y) * width + x];
    }
};

// Pictures larger than this on either side are refused before anything is allocated: a damaged header must not
// make the loader reserve gigabytes.
constexpr uint32_t kMaxImageSide = 16384;

// What a picture's headers say, before any pixel is decoded.
struct ImageInfo
{
    FileFormat format = FileFormat::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    bool has_alpha = false;
};

// The format by the file's first bytes ("BM", FF D8 FF, the PNG signature), never by its name.
FileFormat detect_format(const void* data, size_t size);

// The format and size from the headers alone, refused as the decoders refuse them (a size beyond kMaxImageSide,
// an unsupported kind); nothing is allocated for the pixels. False with a short reason in error.
bool read_image_info(const void* data, size_t size, ImageInfo& out, std::string& error);
bool read_bmp_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error);
bool read_jpeg_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error);
bool read_png_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error);

// Each decoder fills out and returns true, or returns false with a short reason in error. Given a least size, a
// decoder may deliver the picture reduced (BMP by taking every n-th pixel, JPEG at n/8 by libjpeg's scaled decoding) as
// long as it stays at least that large on both sides; a picture smaller than that comes at its own size. 0 x 0
// asks for the picture as it is.
bool decode_bmp(const uint8_t* data, size_t size, Image& out, std::string& error, uint32_t least_width = 0,
                uint32_t least_height = 0);
bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& error, uint32_t least_width = 0,
                 uint32_t least_height = 0);
bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& error);

// Detects the format and decodes; false for an unknown or damaged file.
bool decode_image(const void* data, size_t size, Image& out, std::string& error, uint32_t least_width = 0,
                  uint32_t least_height = 0);

// A baseline JPEG of the picture's RGB (alpha dropped), quality 0..100.
bool encode_jpeg(const Image& picture, int quality, std::vector<uint8_t>& out, std::string& error);

// An 8-bit RGBA PNG of the picture, alpha kept.
bool encode_png(const Image& picture, std::vector<uint8_t>& out, std::string& error);

// A 24-bit bottom-up bitmap file of the picture's RGB (alpha dropped).
bool encode_bmp(const Image& picture, std::vector<uint8_t>& out, std::string& error);

} // namespace platform::d3dx9::image
