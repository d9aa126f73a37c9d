// The PNG frame capture behind PLATFORM_D3D9_CAPTURE, and its own PNG writer.
#include "d3d9/diagnostics/frame_capture.h"

#include "d3d9/device_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <png.h>

namespace platform::d3d9::diagnostics
{

CaptureSettings parse_capture_setting(const char* value)
{
    CaptureSettings s;
    if (!value || !*value)
        return s;
    std::string text(value);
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
    static const CaptureSettings settings = parse_capture_setting(std::getenv("PLATFORM_D3D9_CAPTURE"));
    return settings;
}

void capture_frame(IDirect3DDevice9* device, uint64_t frame)
{
    const CaptureSettings& capture = capture_settings();
    if (capture.directory.empty() || frame % capture.interval != 0)
        return;
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", (unsigned long long)frame);
    if (read_back_buffer(device, pixels, w, h) && !write_png(capture.directory + name, pixels, w, h))
        std::fprintf(stderr, "d3d9: cannot write the frame capture %s%s\n", capture.directory.c_str(), name);
}

bool write_png(const std::string& path, const std::vector<uint32_t>& argb, unsigned width, unsigned height)
{
    if (argb.size() < (size_t)width * height)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row((size_t)width * 3);
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            uint32_t p = argb[(size_t)y * width + x];
            row[x * 3 + 0] = (png_byte)(p >> 16);
            row[x * 3 + 1] = (png_byte)(p >> 8);
            row[x * 3 + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

} // namespace platform::d3d9::diagnostics
