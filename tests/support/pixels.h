// Colours read back from a device or the screen, compared with a tolerance, and pictures kept as PNG files for
// looking at.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Writes top-row-first 0xAARRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool save_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height);

// Where a test keeps a picture called `name` for people to look at: the build folder under ctest, else here.
std::string picture_path(const std::string& name);

} // namespace zmvo_test
