// Colours read back from a device or the screen, compared with a tolerance, and pictures kept as PNG files for
// looking at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zmvo_test
{

struct Rgb
{
    int r, g, b;
};

inline Rgb rgb_of(uint32_t argb)
{
    return Rgb{(int)((argb >> 16) & 0xFF), (int)((argb >> 8) & 0xFF), (int)(argb & 0xFF)};
}

// Each channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult near_rgb(Rgb actual, Rgb expected, int tolerance);

// Where `pixel` lies on the blend from `from` to `to` (0 at `from`, 255 at `to`), as text of colour `to` drawn with
// partial coverage over `from` gives it; -1 when some channel is more than one level off that line.
int blend_weight(Rgb pixel, Rgb from, Rgb to);

// Writes top-row-first 0xAARRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool save_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height);

// Where a test keeps a picture called `name` for people to look at: the build folder under ctest, else here.
std::string picture_path(const std::string& name);

} // namespace zmvo_test
