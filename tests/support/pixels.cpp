// Colour comparison and picture files for pixel tests; the PNG writer is the layer's own.
#include "support/pixels.h"

#include "d3d9/diagnostics/frame_capture.h"

#include <cmath>
#include <cstdlib>

namespace zmvo_test
{

::testing::AssertionResult near_rgb(Rgb a, Rgb e, int tolerance)
{
    if (std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance && std::abs(a.b - e.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << a.r << ", " << a.g << ", " << a.b << ") is not within "
                                         << tolerance << " of (" << e.r << ", " << e.g << ", " << e.b << ")";
}

int blend_weight(Rgb p, Rgb f, Rgb t)
{
    // The weight is read on the channel that changes most along the line, then every channel is checked with it.
    const int pc[3] = {p.r, p.g, p.b}, fc[3] = {f.r, f.g, f.b}, tc[3] = {t.r, t.g, t.b};
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (std::abs(tc[c] - fc[c]) > std::abs(tc[widest] - fc[widest]))
            widest = c;
    const int span = tc[widest] - fc[widest];
    if (span == 0)
        return near_rgb(p, f, 1) ? 0 : -1;
    const double weight = double(pc[widest] - fc[widest]) * 255.0 / span;
    if (weight < -0.5 || weight > 255.5)
        return -1;
    for (int c = 0; c < 3; ++c)
        if (std::abs(fc[c] + (tc[c] - fc[c]) * weight / 255.0 - pc[c]) > 1.0)
            return -1;
    return int(std::lround(weight));
}

bool save_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height)
{
    return platform::d3d9::diagnostics::write_png(path, argb, width, height);
}

std::string picture_path(const std::string& name)
{
    const char* dir = std::getenv("ZMVO_BINARY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

} // namespace zmvo_test
