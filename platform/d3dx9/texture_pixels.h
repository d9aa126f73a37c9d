// The CPU half of texture loading: sizes, colour key, resampling and the mip chain, on decoded pictures.
#pragma once

#include "d3dx9/image/image.h"

#include <cstdint>
#include <vector>

namespace platform::d3dx9
{

// Size requests as the loaders receive them.
constexpr uint32_t kSizeDefault = 0xFFFFFFFFu;        // D3DX_DEFAULT: the picture's size rounded up to a power of two
constexpr uint32_t kSizeDefaultNonPow2 = 0xFFFFFFFEu; // D3DX_DEFAULT_NONPOW2: the picture's own size
constexpr uint32_t kSizeFromFile = 0xFFFFFFFDu;       // D3DX_FROM_FILE: the picture's own size (one level for mips)

// Filter kinds (the low byte of a D3DX filter value); the flag bits above are accepted and ignored.
enum class Filter
{
    None,  // no resampling: the picture keeps its texels from the top-left corner, the rest stays transparent
    Point, // nearest texel
    Area,  // area-weighted: every source texel counts by how much of the target texel it covers
};

// D3DX_FILTER_NONE 1, POINT 2, LINEAR 3, TRIANGLE 4, BOX 5; D3DX_DEFAULT (and anything else) resamples by area.
Filter filter_from_d3dx(uint32_t filter);

uint32_t next_power_of_two(uint32_t value);

// The texture side for a requested side and the picture's side: 0 and D3DX_DEFAULT round up to a power of two.
uint32_t resolve_side(uint32_t requested, uint32_t picture_side);

// The number of levels for a request: 0 and D3DX_DEFAULT give the full chain down to 1 x 1; larger requests are
// cut to the full chain; D3DX_FROM_FILE gives one level (none of our formats carries mips).
uint32_t resolve_levels(uint32_t requested, uint32_t width, uint32_t height);

// Every texel equal to key (0xAARRGGBB, alpha included) becomes 0x00000000. A key of 0 disables keying.
void apply_colour_key(image::Image& picture, uint32_t key);

// The picture resampled to width x height.
image::Image resample(const image::Image& source, uint32_t width, uint32_t height, Filter filter);

// Levels 1 … count-1 below level 0, each half the size of the one above (at least 1), made from it by the filter.
std::vector<image::Image> build_mip_chain(const image::Image& level0, uint32_t count, Filter filter);

} // namespace platform::d3dx9
