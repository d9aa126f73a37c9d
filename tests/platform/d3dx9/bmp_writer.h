// Builds small bitmap files byte by byte, so that each test states exactly the header it feeds the decoder.
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx9_test
{

struct BmpSpec
{
    int32_t width = 0;
    int32_t height = 0; // negative: top-down
    uint16_t bit_count = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB entries
    std::vector<uint32_t> masks;   // written after a 40-byte header for BI_BITFIELDS
    std::vector<uint8_t> pixels;   // the pixel array exactly as stored (rows padded by the caller)
};

inline void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> make_bmp(const BmpSpec& spec)
{
    const uint32_t header_bytes = 14 + 40 + uint32_t(spec.masks.size() * 4) + uint32_t(spec.palette.size() * 4);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, header_bytes + uint32_t(spec.pixels.size()));
    put32(out, 0);
    put32(out, header_bytes);
    put32(out, 40);
    put32(out, uint32_t(spec.width));
    put32(out, uint32_t(spec.height));
    put16(out, 1);
    put16(out, spec.bit_count);
    put32(out, spec.compression);
    put32(out, uint32_t(spec.pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(spec.palette.size()));
    put32(out, 0);
    for (uint32_t m : spec.masks)
        put32(out, m);
    for (uint32_t c : spec.palette)
        put32(out, c);
    out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
    return out;
}

} // namespace d3dx9_test
