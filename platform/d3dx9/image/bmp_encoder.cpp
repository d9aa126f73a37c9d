// Writes 24-bit bitmap files through the layer's one BMP writer.
#include "d3dx9/image/image.h"

#include "common/image_io.h"

namespace platform::d3dx9::image
{

bool encode_bmp(const Image& picture, std::vector<uint8_t>& out, std::string& error)
{
    if (picture.argb.size() < size_t(picture.width) * picture.height)
    {
        error = "empty picture";
        return false;
    }
    common::ArgbRows rows;
    rows.texels = picture.argb.data();
    rows.width = picture.width;
    rows.height = picture.height;
    return common::write_bmp(rows, &out, &error);
}

} // namespace platform::d3dx9::image
