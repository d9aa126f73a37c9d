// The PNG frame capture behind PLATFORM_D3D9_CAPTURE, written through the layer's one PNG writer.
#include "d3d9/diagnostics/frame_capture.h"

#include "common/image_io.h"
#include "d3d9/device_bridge.h"

#include <cstdio>
#include <cstdlib>

namespace platform::d3d9::diagnostics
{

// Decides from an environment setting which frames to save and writes those as PNG files.
// capture_frame asks capture_settings, reads the back buffer of a chosen frame and passes its
// pixels to write_png.
CaptureSettings parse_capture_setting(const char* value)
{
    CaptureSettings s;
    if (!value || !*value)
        return s;
    std::string text(value);
    // The last colon splits the text, so earlier ones stay in the directory: "a:b:10" gives
    // directory "a:b" and interval 10.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos && colon + 1 < text.size())
    {
        long n = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        s.interval = n > 0 ? (unsigned)n : 1;
        text.resize(colon);
    }
    s.directory = text;
    return s;
}

const CaptureSettings& capture_settings()
{
    // A function-local static is initialised once, even with several threads calling; later
    // changes to the environment have no effect.
    static const CaptureSettings settings = parse_capture_setting(std::getenv("PLATFORM_D3D9_CAPTURE"));
    return settings;
}

void capture_frame(IDirect3DDevice9* device, uint64_t frame)
{
    const CaptureSettings& capture = capture_settings();
    // With interval 10, frames 10, 20 and 30 are written and frame 1 is not.
    if (capture.directory.empty() || frame % capture.interval != 0)
        return;
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    // Exactly large enough: 7 characters of prefix, up to 20 digits, 4 of suffix and the final
    // zero make 32.
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", (unsigned long long)frame);
    if (read_back_buffer(device, pixels, w, h) && !write_png(capture.directory + name, pixels, w, h))
        std::fprintf(stderr, "d3d9: cannot write the frame capture %s%s\n", capture.directory.c_str(), name);
}

bool write_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height)
{
    // Widened to size_t before multiplying, so a large image cannot wrap and slip past the check.
    if (argb.size() < (size_t)width * height)
        return false;
    std::vector<uint8_t> file;
    std::string error;
    // Encoded in memory first, so a failed encoding leaves no file behind.
    return common::write_png(common::ArgbRows{argb.data(), width, height, 0}, common::PngAlpha::Drop, &file,
                             &error) &&
           common::write_file(path, file, &error);
}

} // namespace platform::d3d9::diagnostics
