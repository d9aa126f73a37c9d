// Frame capture for end-to-end runs, outside the device's own work: with PLATFORM_D3D9_CAPTURE="directory" (every
// frame) or "directory:N" (every N-th frame), each Present first writes the back buffer as directory/frame_NNNNNN.png.
#pragma once

#include <cstdint>
#include <d3d9.h>
#include <string>
#include <vector>

namespace platform::d3d9::diagnostics
{

struct CaptureSettings
{
    std::string directory; // empty: no capture
    unsigned interval = 1; // every interval-th frame
};

// The settings a value of PLATFORM_D3D9_CAPTURE asks for (NULL or empty: none). An interval that is missing, not a
// number or not positive is 1.
CaptureSettings parse_capture_setting(const char* value);

// Read once from the environment, on first use.
const CaptureSettings& capture_settings();

// Present's hook, called with the number of the frame about to be shown (1 for the first): writes the back buffer
// when the settings ask for this frame; a file that cannot be written is reported on stderr and skipped. The
// device's thread, between scenes.
void capture_frame(IDirect3DDevice9* device, uint64_t frame);

// Writes top-row-first 0xAARRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool write_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height);

} // namespace platform::d3d9::diagnostics
