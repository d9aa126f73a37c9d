// PNG files through libpng's simplified writer, which reports failures as a message instead of jumping out of us.
#include "common/png/png_writer.h"

#include <cstring>
#include <limits>

#include <png.h>

namespace platform::common::png
{

bool encode_png(const ArgbRows& picture, std::size_t stride, bool keep_alpha, std::vector<uint8_t>* out, std::string* error)
{
    // On this little-endian layer a 0xAARRGGBB texel's bytes are B, G, R, A: libpng's BGRA.
    const void* rows = picture.texels;
    uint64_t row_components = uint64_t(stride) * 4;
    std::vector<uint8_t> packed;
    if (!keep_alpha)
    {
        row_components = uint64_t(picture.width) * 3;
        packed.resize(row_components * picture.height);
        for (uint32_t y = 0; y < picture.height; ++y)
            pack_bgr(picture.texels + std::size_t(y) * stride, picture.width,
                     packed.data() + std::size_t(y) * row_components);
        rows = packed.data();
    }
    if (row_components > uint64_t(std::numeric_limits<png_int_32>::max()))
    {
        *error = "picture too large";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = keep_alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows, png_int_32(row_components), nullptr))
    {
        *error = png.message;
        return false;
    }
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, rows, png_int_32(row_components), nullptr))
    {
        *error = png.message;
        return false;
    }
    file.resize(size);
    *out = std::move(file);
    return true;
}

} // namespace platform::common::png
