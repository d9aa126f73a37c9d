// Optional frame capture for end-to-end runs: with PLATFORM_D3D9_CAPTURE="directory" (every frame) or
// "directory:N" (every N-th frame), Present writes the back buffer as directory/frame_NNNNNN.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d9 {

struct CaptureSettings
{
    std::string directory; // empty: no capture
    unsigned interval = 1;
};

// Read once from the environment.
const CaptureSettings& capture_settings();

// Writes top-row-first 0xAARRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool write_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height);

} // namespace platform::d3d9
