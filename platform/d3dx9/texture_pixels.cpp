// Sizes, colour key, resampling and mip chains for the texture loaders.
#include "d3dx9/texture_pixels.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <system_error>
#include <thread>

namespace platform::d3dx9
{

Filter filter_from_d3dx(uint32_t filter)
{
    switch (filter & 0xFF)
    {
    case 1:
        return Filter::None;
    case 2:
        return Filter::Point;
    default:
        return Filter::Area;
    }
}

uint32_t next_power_of_two(uint32_t value)
{
    uint32_t p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

uint32_t resolve_side(uint32_t requested, uint32_t picture_side)
{
    if (requested == 0 || requested == kSizeDefault)
        return next_power_of_two(picture_side);
    if (requested == kSizeDefaultNonPow2 || requested == kSizeFromFile)
        return picture_side;
    return requested;
}

uint32_t resolve_levels(uint32_t requested, uint32_t width, uint32_t height)
{
    uint32_t full = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++full;
    if (requested == kSizeFromFile)
        return 1;
    if (requested == 0 || requested == kSizeDefault || requested > full)
        return full;
    return requested;
}

void apply_colour_key(image::Image& picture, uint32_t key)
{
    if (key == 0)
        return;
    for (uint32_t& texel : picture.argb)
        if (texel == key)
            texel = 0;
}

namespace
{

// Channel sums of four floats per texel, laid out B, G, R, A like the texels themselves.
using Sums = std::vector<float>;

// Area-weighted resampling along one axis: target texel i covers source texels [i s, (i + 1) s) with s = from / to,
// and each source texel weighs by the part of it inside that span (weights sum to 1).
struct AxisPlan
{
    uint32_t first; // first source texel touched
    std::vector<float> weights;
};

std::vector<AxisPlan> plan_axis(uint32_t from, uint32_t to)
{
    std::vector<AxisPlan> plans(to);
    const double scale = double(from) / to;
    for (uint32_t i = 0; i < to; ++i)
    {
        const double a = i * scale, b = (i + 1) * scale;
        const uint32_t first = uint32_t(std::floor(a));
        const uint32_t last = std::min(from - 1, uint32_t(std::ceil(b)) - 1);
        plans[i].first = first;
        for (uint32_t s = first; s <= last; ++s)
        {
            const double lo = std::max(a, double(s)), hi = std::min(b, double(s) + 1);
            plans[i].weights.push_back(float((hi - lo) / scale));
        }
    }
    return plans;
}

uint32_t to_texel(const float* sums)
{
    uint32_t texel = 0;
    for (int c = 0; c < 4; ++c)
    {
        const float v = std::min(255.0f, std::max(0.0f, sums[c] + 0.5f));
        texel |= uint32_t(v) << (8 * c);
    }
    return texel;
}

// Output rows [y_begin, y_end) of the area resampling. Rows are taken in increasing order, so only the source rows
// the current output row spans are held (a window, not a float copy of the whole picture at 16 bytes a texel, which
// for a large wallpaper was several times its texture); each source row's channels become floats once.
void resample_rows(const image::Image& source, image::Image& out, const std::vector<AxisPlan>& across,
                   const std::vector<AxisPlan>& down, uint32_t y_begin, uint32_t y_end)
{
    const uint32_t width = out.width;
    std::deque<Sums> window; // filtered source rows window_first, window_first + 1, ...
    uint32_t window_first = 0;
    std::vector<float> channels(size_t(source.width) * 4);
    auto filtered_row = [&](uint32_t y) {
        Sums row(size_t(width) * 4, 0.0f);
        const uint32_t* texels = &source.argb[size_t(y) * source.width];
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 4; ++c)
                channels[size_t(x) * 4 + size_t(c)] = float((texels[x] >> (8 * c)) & 0xFF);
        for (uint32_t x = 0; x < width; ++x)
        {
            float* target = &row[size_t(x) * 4];
            const AxisPlan& plan = across[x];
            for (size_t k = 0; k < plan.weights.size(); ++k)
            {
                const float* value = &channels[size_t(plan.first + k) * 4];
                for (int c = 0; c < 4; ++c)
                    target[c] += value[c] * plan.weights[k];
            }
        }
        return row;
    };
    for (uint32_t y = y_begin; y < y_end; ++y)
    {
        const AxisPlan& plan = down[y];
        while (!window.empty() && window_first < plan.first)
        {
            window.pop_front();
            ++window_first;
        }
        if (window.empty())
            window_first = plan.first;
        while (window_first + window.size() < plan.first + plan.weights.size())
            window.push_back(filtered_row(window_first + uint32_t(window.size())));
        for (uint32_t x = 0; x < width; ++x)
        {
            float sums[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < plan.weights.size(); ++k)
            {
                const float* s = &window[plan.first + k - window_first][size_t(x) * 4];
                for (int c = 0; c < 4; ++c)
                    sums[c] += s[c] * plan.weights[k];
            }
            out.at(x, y) = to_texel(sums);
        }
    }
}

} // namespace

image::Image resample(const image::Image& source, uint32_t width, uint32_t height, Filter filter)
{
    image::Image out;
    out.width = width;
    out.height = height;
    out.has_alpha = source.has_alpha;
    out.argb.assign(size_t(width) * height, 0);
    if (source.width == 0 || source.height == 0 || width == 0 || height == 0)
        return out;

    if (source.width == width && source.height == height)
    {
        out.argb = source.argb;
        return out;
    }
    if (filter == Filter::None)
    {
        for (uint32_t y = 0; y < std::min(height, source.height); ++y)
            for (uint32_t x = 0; x < std::min(width, source.width); ++x)
                out.at(x, y) = source.at(x, y);
        return out;
    }
    if (filter == Filter::Point)
    {
        for (uint32_t y = 0; y < height; ++y)
        {
            const uint32_t sy = uint32_t((uint64_t(y) * 2 + 1) * source.height / (uint64_t(height) * 2));
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t sx = uint32_t((uint64_t(x) * 2 + 1) * source.width / (uint64_t(width) * 2));
                out.at(x, y) = source.at(sx, sy);
            }
        }
        return out;
    }

    if (width * 2 == source.width && height * 2 == source.height)
    {
        // Exact halving, every mip level of a power-of-two texture: the area weights are all a quarter, so the
        // sum of four texels, rounded, is the same result as the general path below at a fraction of its cost.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t a = source.at(2 * x, 2 * y), b = source.at(2 * x + 1, 2 * y);
                const uint32_t c = source.at(2 * x, 2 * y + 1), d = source.at(2 * x + 1, 2 * y + 1);
                uint32_t texel = 0;
                for (int shift = 0; shift < 32; shift += 8)
                {
                    const uint32_t sum =
                        ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
                    texel |= ((sum + 2) / 4) << shift;
                }
                out.at(x, y) = texel;
            }
        return out;
    }

    // Separable: each source row filtered across into width floats, then columns down. Bands of output rows go to
    // threads of their own (every output texel depends on the source alone, so the result is the same however the
    // rows are shared out); a large wallpaper stretched to its texture is most of the start-up's decoding time.
    const std::vector<AxisPlan> across = plan_axis(source.width, width);
    const std::vector<AxisPlan> down = plan_axis(source.height, height);
    const uint32_t most = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const uint32_t bands = std::max(1u, std::min(most, height / 64));
    std::vector<std::thread> helpers;
    uint32_t done_by_helpers = 1;
    try
    {
        for (uint32_t band = 1; band < bands; ++band, ++done_by_helpers)
            helpers.emplace_back([&, band] {
                resample_rows(source, out, across, down, height * band / bands, height * (band + 1) / bands);
            });
    }
    catch (const std::system_error&)
    {
        // No more threads: the bands not handed out are done here.
    }
    resample_rows(source, out, across, down, 0, height / bands);
    for (uint32_t band = done_by_helpers; band < bands; ++band)
        resample_rows(source, out, across, down, height * band / bands, height * (band + 1) / bands);
    for (std::thread& helper : helpers)
        helper.join();
    return out;
}

std::vector<image::Image> build_mip_chain(const image::Image& level0, uint32_t count, Filter filter)
{
    std::vector<image::Image> levels;
    levels.reserve(count); // `above` points into it
    const image::Image* above = &level0;
    for (uint32_t level = 1; level < count; ++level)
    {
        const uint32_t w = std::max(1u, above->width / 2), h = std::max(1u, above->height / 2);
        // A level without filtering would keep only the top-left quarter; mip levels always average.
        levels.push_back(resample(*above, w, h, filter == Filter::Point ? Filter::Point : Filter::Area));
        above = &levels.back();
    }
    return levels;
}

} // namespace platform::d3dx9
