// PNG through libpng's simplified reader, which converts every colour type and bit depth to 8-bit BGRA and
// reports damage as an error instead of jumping out of us.
#include "common/image_io.h"
#include "d3dx9/image/image.h"

#include <cstring>

#include <png.h>

namespace platform::d3dx9::image
{

// Reads PNG data from memory through libpng's png_image and writes it through common::write_png.
// Both readers begin alike: zero the png_image, set its version, parse the header, then hold the
// size against kMaxImageSide. read_png_info stops there, while decode_png goes on to request BGRA,
// size the texels and finish the read.
bool read_png_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error)
{
    png_image png;
    // libpng expects a zeroed structure with the version set before the read begins; it also makes
    // png_image_free harmless after an early failure.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    const bool in_range = png.width > 0 && png.height > 0 && png.width <= kMaxImageSide && png.height <= kMaxImageSide;
    out.format = FileFormat::Png;
    out.width = png.width;
    out.height = png.height;
    out.has_alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&png);
    if (!in_range)
        error = "PNG size out of range";
    return in_range;
}

bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide)
    {
        png_image_free(&png);
        error = "PNG size out of range";
        return false;
    }
    // Must be read before png.format is overwritten: until then it describes the file, whereas
    // PNG_FORMAT_BGRA carries the alpha flag itself and would make every picture report alpha.
    const bool has_alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    out.width = png.width;
    out.height = png.height;
    out.has_alpha = has_alpha;
    out.argb.assign(size_t(out.width) * out.height, 0xFF000000u);
    // The stride is in bytes here, since a component is 8 bits; at the largest side it is 16384 *
    // 4 = 65536, well within an int.
    if (!png_image_finish_read(&png, nullptr, out.argb.data(), int(out.width * 4), nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    // png_image_finish_read has already released libpng's state, so no png_image_free is needed on
    // this path.
    return true;
}

} // namespace platform::d3dx9::image

namespace platform::d3dx9::image
{

bool encode_png(const Image& picture, std::vector<uint8_t>& out, std::string& error)
{
    if (picture.argb.size() < size_t(picture.width) * picture.height)
    {
        error = "empty picture";
        return false;
    }
    return common::write_png(common::ArgbRows{picture.argb.data(), picture.width, picture.height, 0},
                             common::PngAlpha::Keep, &out, &error);
}

} // namespace platform::d3dx9::image
