// Colour comparison and picture files for pixel tests; the PNG writer is the layer's own.
#include "support/pixels.h"

#include "d3d9/diagnostics/frame_capture.h"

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
