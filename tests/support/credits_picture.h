// The credits picture as its file describes it, decoded here on its own (a 4-bit bottom-up bitmap with a palette),
// so that what the overlay draws is held against the file rather than against the loader's reading of it; and the
// place on a screen where the overlay puts it.
#pragma once

#include "models/manifest.h"
#include "models/zmvoResourcePack.h"
#include "support/pixels.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zmvo_test
{

struct CreditsPicture
{
    int width = 0, height = 0;
    std::vector<Rgb> colours;     // top row first
    std::vector<bool> opaque;     // false where the palette colour is exactly black: the colour key
    std::vector<bool> near_black; // opaque, yet darker than 24 in every channel

    bool empty() const
    {
        return colours.empty();
    }
    size_t at(int x, int y) const
    {
        return size_t(y) * size_t(width) + size_t(x);
    }
    size_t count(const std::vector<bool>& which) const
    {
        size_t n = 0;
        for (bool b : which)
            n += b ? 1 : 0;
        return n;
    }
};

// Top-left corner of the picture on a screen: 6 pixels from its right and bottom edges.
constexpr int kCreditsWidth = 256, kCreditsHeight = 128, kCreditsMargin = 6;
inline int credits_left(int screen_width)
{
    return screen_width - kCreditsWidth - kCreditsMargin;
}
inline int credits_top(int screen_height)
{
    return screen_height - kCreditsHeight - kCreditsMargin;
}

// Empty unless the bytes are an uncompressed 4-bit bitmap, as the generator writes the credits.
inline CreditsPicture decode_credits_bmp(const std::vector<unsigned char>& file)
{
    auto u16 = [&](size_t o) { return unsigned(file[o]) | unsigned(file[o + 1]) << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    CreditsPicture p;
    if (file.size() < 54 + 64 || file[0] != 'B' || file[1] != 'M' || u16(28) != 4 || u32(30) != 0)
        return p;
    const int width = int(u32(18)), height = int(int32_t(u32(22)));
    const size_t offset = u32(10), palette = 14 + u32(14), stride = (size_t(width) * 4 + 31) / 32 * 4;
    if (width <= 0 || height <= 0 || offset + stride * size_t(height) > file.size() || palette + 64 > offset)
        return p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* row = &file[offset + stride * size_t(height - 1 - y)]; // bottom row first in the file
        for (int x = 0; x < width; ++x)
        {
            const unsigned index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
            const unsigned char* entry = &file[palette + 4 * index]; // blue, green, red, 0
            const Rgb c{entry[2], entry[1], entry[0]};
            const bool opaque = c.r != 0 || c.g != 0 || c.b != 0;
            p.colours.push_back(c);
            p.opaque.push_back(opaque);
            p.near_black.push_back(opaque && c.r < 24 && c.g < 24 && c.b < 24);
        }
    }
    return p;
}

// The credits file, unpacked from Mavo's archive as the generator left it in the build.
inline std::vector<unsigned char> credits_file()
{
    const Manifest manifest = load_manifest();
    const ManifestEntry* entry = manifest.entry("copyright_256x128.bmp");
    if (!entry || manifest.archive_files.count(entry->resource) == 0)
        return {};
    zmvoResourcePack pack;
    const std::string path = asset_dir() + "/" + manifest.archive_files.at(entry->resource);
    std::strncpy(pack.m_szPackFile, path.c_str(), sizeof pack.m_szPackFile - 1);
    pack.m_szPackFile[sizeof pack.m_szPackFile - 1] = '\0';
    std::vector<unsigned char> bytes(2000000);
    unsigned long length = static_cast<unsigned long>(bytes.size());
    if (!pack.Extract("copyright_256x128.bmp", bytes.data(), &length))
        return {};
    bytes.resize(length);
    return bytes;
}

} // namespace zmvo_test
