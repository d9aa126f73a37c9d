/*
 * Reads the frame-capture settings from the environment once and writes ARGB pixel arrays as 8-bit
 * RGB PNG files. The settings are parsed on the first call and kept for the life of the process.
 * The writer checks its input before it creates a file, and reports failure through its return
 * value.
 */
#include "d3d9/capture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace platform::d3d9 {

const CaptureSettings& capture_settings()
{
    static const CaptureSettings settings = [] {
        CaptureSettings s;
        const char* value = std::getenv("PLATFORM_D3D9_CAPTURE");
        if (!value || !*value)
            return s;
        std::string text(value);
        size_t colon = text.rfind(':');
        if (colon != std::string::npos && colon + 1 < text.size())
        {
            // The text after the last colon is the interval: "out:30" gives directory "out" and
            // interval 30. Zero, negative or non-numeric text gives 1, so the interval can serve
            // as a divisor.
            long n = std::strtol(text.c_str() + colon + 1, nullptr, 10);
            s.interval = n > 0 ? (unsigned)n : 1;
            text.resize(colon);
        }
        s.directory = text;
        return s;
    }();
    return settings;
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
    // libpng reports errors by jumping back here, so this block cleans up after failed creation
    // and failed writing alike.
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
    // Closing flushes buffered bytes, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

} // namespace platform::d3d9
