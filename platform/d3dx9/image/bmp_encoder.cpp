// Writes 24-bit bitmap files.
#include "d3dx9/image/image.h"

namespace platform::d3dx9::image
{
namespace
{

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

bool encode_bmp(const Image& picture, std::vector<uint8_t>& out, std::string& error)
{
    if (picture.width == 0 || picture.height == 0 || picture.argb.size() < size_t(picture.width) * picture.height)
    {
        error = "empty picture";
        return false;
    }
    const uint32_t stride = (picture.width * 3 + 3) & ~3u;
    const uint32_t pixels = stride * picture.height;
    out.clear();
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixels);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, picture.width);
    put32(out, picture.height);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixels);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (uint32_t row = picture.height; row-- > 0;)
    {
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint32_t t = picture.at(x, row);
            out.push_back(uint8_t(t));
            out.push_back(uint8_t(t >> 8));
            out.push_back(uint8_t(t >> 16));
        }
        for (uint32_t pad = picture.width * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return true;
}

} // namespace platform::d3dx9::image
