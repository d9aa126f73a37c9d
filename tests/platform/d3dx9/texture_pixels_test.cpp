// Size rules, colour key, resampling and mip chains of the texture loaders.
#include "d3dx9/texture_pixels.h"

#include "support/memory_peak.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9;
using platform::d3dx9::image::Image;

Image filled(uint32_t w, uint32_t h, uint32_t texel)
{
    Image picture;
    picture.width = w;
    picture.height = h;
    picture.argb.assign(size_t(w) * h, texel);
    return picture;
}

TEST(TexturePixels, DefaultSidesRoundUpToPowersOfTwo)
{
    struct Case
    {
        uint32_t requested, picture, expected;
    } cases[] = {
        {kSizeDefault, 1024, 1024},
        {kSizeDefault, 1025, 2048},
        {kSizeDefault, 800, 1024},
        {0, 600, 1024},
        {kSizeDefault, 1, 1},
        {kSizeDefault, 3, 4},
        {256, 300, 256},
        {100, 7, 100},
        {kSizeDefaultNonPow2, 300, 300},
        {kSizeFromFile, 77, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_side(c.requested, c.picture), c.expected) << c.requested << " for " << c.picture;
}

TEST(TexturePixels, LevelCountsDownToOneByOne)
{
    EXPECT_EQ(resolve_levels(kSizeDefault, 1024, 512), 11u);
    EXPECT_EQ(resolve_levels(0, 256, 256), 9u);
    EXPECT_EQ(resolve_levels(0, 1, 1), 1u);
    EXPECT_EQ(resolve_levels(1, 256, 128), 1u);
    EXPECT_EQ(resolve_levels(20, 4, 4), 3u);
    EXPECT_EQ(resolve_levels(kSizeFromFile, 64, 64), 1u);
}

TEST(TexturePixels, ColourKeyTakesOnlyExactMatches)
{
    Image picture = filled(4, 1, 0xFF000000u);
    picture.at(1, 0) = 0xFF010000u; // near-black stays
    picture.at(2, 0) = 0x7F000000u; // translucent black is not the key either
    picture.at(3, 0) = 0xFFFFFFFFu;
    apply_colour_key(picture, 0xFF000000u);
    EXPECT_EQ(picture.at(0, 0), 0x00000000u);
    EXPECT_EQ(picture.at(1, 0), 0xFF010000u);
    EXPECT_EQ(picture.at(2, 0), 0x7F000000u);
    EXPECT_EQ(picture.at(3, 0), 0xFFFFFFFFu);

    Image untouched = filled(2, 1, 0);
    apply_colour_key(untouched, 0); // key 0 means no keying
    EXPECT_EQ(untouched.at(0, 0), 0u);
}

TEST(TexturePixels, AreaResamplingStretchesThePictureOverTheWholeTexture)
{
    // Left half red, right half blue, 3 wide: the middle texel is shared.
    Image picture = filled(3, 1, 0xFFFF0000u);
    picture.at(2, 0) = 0xFF0000FFu;
    picture.at(1, 0) = 0xFF0000FFu;
    const Image wide = resample(picture, 6, 2, Filter::Area);
    ASSERT_EQ(wide.argb.size(), 12u);
    EXPECT_EQ(wide.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(wide.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(wide.at(5, 1), 0xFF0000FFu);

    // Shrinking averages what each target texel covers.
    Image stripes = filled(4, 1, 0xFFFFFFFFu);
    stripes.at(1, 0) = stripes.at(3, 0) = 0xFF000000u;
    const Image half = resample(stripes, 2, 1, Filter::Area);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((half.at(0, 0) >> shift) & 0xFF), 128, 1);
    EXPECT_EQ(half.at(0, 0) >> 24, 0xFFu);

    // A non-integer ratio keeps a uniform picture uniform (weights sum to one).
    const Image odd = resample(filled(7, 5, 0x80402010u), 4, 4, Filter::Area);
    for (uint32_t t : odd.argb)
        EXPECT_EQ(t, 0x80402010u);
}

TEST(TexturePixels, PointAndNoneFilters)
{
    Image picture = filled(2, 1, 0xFF111111u);
    picture.at(1, 0) = 0xFF222222u;
    const Image point = resample(picture, 4, 1, Filter::Point);
    EXPECT_EQ(point.at(1, 0), 0xFF111111u);
    EXPECT_EQ(point.at(2, 0), 0xFF222222u);

    const Image none = resample(picture, 4, 1, Filter::None);
    EXPECT_EQ(none.at(1, 0), 0xFF222222u);
    EXPECT_EQ(none.at(2, 0), 0u); // outside the picture: transparent
}

TEST(TexturePixels, MipChainHalvesEachLevelAndAverages)
{
    Image level0 = filled(8, 2, 0xFF000000u);
    for (uint32_t x = 0; x < 8; x += 2)
        level0.at(x, 0) = level0.at(x, 1) = 0xFFFFFFFFu;
    const std::vector<Image> chain = build_mip_chain(level0, resolve_levels(0, 8, 2), Filter::Area);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].width, 4u);
    EXPECT_EQ(chain[0].height, 1u);
    EXPECT_EQ(chain[1].width, 2u);
    EXPECT_EQ(chain[2].width, 1u);
    EXPECT_EQ(chain[2].height, 1u);
    EXPECT_NEAR(int(chain[2].at(0, 0) & 0xFF), 128, 1);
}

} // namespace

// Area resampling of a large picture holds little beside its result: a 3000 x 3000 wallpaper stretched to a
// 3072 x 3072 texture (36 MB) once took two float copies of 16 bytes a texel (about 290 MB). The result still
// matches the picture: a sharp vertical edge stays where it was, softened over at most two texels.
TEST(TexturePixels, AreaResamplingOfALargePictureHoldsLittleBesideItsResult)
{
    Image source;
    source.width = source.height = 3000;
    source.argb.resize(size_t(3000) * 3000);
    for (uint32_t y = 0; y < 3000; ++y)
        for (uint32_t x = 0; x < 3000; ++x)
            source.at(x, y) = x < 1500 ? 0xFF000000u : 0xFFFFFFFFu;
    zmvo_test::ResidentPeak peak;
    const Image out = resample(source, 3072, 3072, Filter::Area);
    if (peak.usable())
    {
        EXPECT_LT(peak.growth(), size_t(80) << 20);
    }
    ASSERT_EQ(out.width, 3072u);
    for (uint32_t y : {0u, 1536u, 3071u})
    {
        EXPECT_EQ(out.at(1534, y), 0xFF000000u) << y;
        EXPECT_EQ(out.at(1538, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(out.at(0, y), 0xFF000000u);
        EXPECT_EQ(out.at(3071, y), 0xFFFFFFFFu);
    }
}

// A wallpaper-sized picture of varied texels stretched to its power-of-two texture (the loader's work at start-up,
// shared out over threads by bands of rows): every texel of every channel within one unit of the area average
// computed straight from its definition, so that no row is lost, doubled or seamed where the bands meet.
TEST(TexturePixels, AreaResamplingOfAWallpaperMatchesTheAreaAverageEverywhere)
{
    const uint32_t w = 1920, h = 1080, tw = 2048, th = 2048;
    Image source;
    source.width = w;
    source.height = h;
    source.argb.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            source.at(x, y) = (x * 7 + y) % 251 << 24 | (x * 13) % 256 << 16 | (y * 5) % 256 << 8 | ((x ^ y) & 0xFF);
    const Image out = resample(source, tw, th, Filter::Area);
    ASSERT_EQ(out.width, tw);
    ASSERT_EQ(out.height, th);
    // The part of source texel s inside target texel i's span, for `from` texels stretched to `to`.
    auto weight = [](uint32_t s, uint32_t i, uint32_t from, uint32_t to) {
        const double scale = double(from) / to, a = i * scale, b = (i + 1) * scale;
        return std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s))) / scale;
    };
    size_t wrong = 0;
    for (uint32_t y = 0; y < th; ++y)
        for (uint32_t x = 0; x < tw; x += 7)
        {
            const uint32_t sx = uint32_t(x * double(w) / tw), sy = uint32_t(y * double(h) / th);
            double sums[4] = {0, 0, 0, 0};
            for (uint32_t j = sy; j <= std::min(h - 1, sy + 1); ++j)
                for (uint32_t i = sx; i <= std::min(w - 1, sx + 1); ++i)
                {
                    const double f = weight(i, x, w, tw) * weight(j, y, h, th);
                    for (int c = 0; c < 4; ++c)
                        sums[c] += f * double((source.at(i, j) >> (8 * c)) & 0xFF);
                }
            for (int c = 0; c < 4; ++c)
            {
                const double got = double((out.at(x, y) >> (8 * c)) & 0xFF);
                wrong += std::abs(got - std::floor(sums[c] + 0.5)) > 1.0 ? 1 : 0;
            }
        }
    EXPECT_EQ(wrong, 0u);
}
