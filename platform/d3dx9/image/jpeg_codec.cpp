// JPEG through libjpeg-turbo: decoding (baseline, progressive, grey, CMYK) and baseline encoding.
//
// libjpeg reports fatal errors by calling error_exit, which must not return; we jump back to the entry point
// with longjmp, so no C++ object with a destructor may live between setjmp and the libjpeg calls.
#include "d3dx9/image/image.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace platform::d3dx9::image
{
namespace
{

struct ErrorTrap
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_fatal_error(j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    info->err->format_message(info, trap->message);
    longjmp(trap->jump, 1);
}

void on_message(j_common_ptr, int)
{
    // Warnings (corrupt but recoverable data) stay quiet; libjpeg carries on with what it has.
}

} // namespace

bool read_jpeg_info(const uint8_t* data, size_t size, ImageInfo& out, std::string& error)
{
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_fatal_error;
    trap.manager.emit_message = on_message;
    trap.message[0] = 0;
    if (setjmp(trap.jump))
    {
        jpeg_destroy_decompress(&info);
        error = trap.message[0] ? trap.message : "damaged JPEG data";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    const bool in_range = info.image_width > 0 && info.image_height > 0 && info.image_width <= kMaxImageSide &&
                          info.image_height <= kMaxImageSide;
    out.format = FileFormat::Jpeg;
    out.width = info.image_width;
    out.height = info.image_height;
    out.has_alpha = false;
    jpeg_destroy_decompress(&info);
    if (!in_range)
    {
        error = "JPEG size out of range";
        return false;
    }
    return true;
}

bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& error, uint32_t least_width,
                 uint32_t least_height)
{
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_fatal_error;
    trap.manager.emit_message = on_message;
    trap.message[0] = 0;
    // Rows are written straight into out.argb, which is sized before the first scanline is read.
    uint32_t* volatile rows = nullptr;
    if (setjmp(trap.jump))
    {
        jpeg_destroy_decompress(&info);
        error = trap.message[0] ? trap.message : "damaged JPEG data";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
        info.image_height > kMaxImageSide)
    {
        jpeg_destroy_decompress(&info);
        error = "JPEG size out of range";
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // libjpeg-turbo decodes at n/8 of the size (n from 1 to 8) for little more than the cost of the smaller
    // picture: the smallest n whose picture still covers the size asked for.
    if (least_width > 0 && least_height > 0)
        for (unsigned eighths = 1; eighths < 8; ++eighths)
            if ((uint64_t(info.image_width) * eighths + 7) / 8 >= least_width &&
                (uint64_t(info.image_height) * eighths + 7) / 8 >= least_height)
            {
                info.scale_num = eighths;
                info.scale_denom = 8;
                break;
            }
    jpeg_start_decompress(&info);

    out.width = info.output_width;
    out.height = info.output_height;
    out.has_alpha = false;
    out.argb.assign(size_t(out.width) * out.height, 0xFF000000u);
    rows = out.argb.data();
    while (info.output_scanline < info.output_height)
    {
        uint32_t* row = rows + size_t(info.output_scanline) * out.width;
        JSAMPROW target = reinterpret_cast<JSAMPROW>(row);
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
        {
            // Four bytes C, M, Y, K per texel; Adobe writers store them inverted, which is what saw_Adobe_marker
            // tells. Turned into RGB in place.
            for (uint32_t x = 0; x < out.width; ++x)
            {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(row + x);
                uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
                if (!info.saw_Adobe_marker)
                {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                const uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
                row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool encode_jpeg(const Image& picture, int quality, std::vector<uint8_t>& out, std::string& error)
{
    if (picture.width == 0 || picture.height == 0 || picture.argb.size() < size_t(picture.width) * picture.height)
    {
        error = "empty picture";
        return false;
    }
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_fatal_error;
    trap.manager.emit_message = on_message;
    trap.message[0] = 0;
    unsigned char* volatile buffer = nullptr;
    unsigned long buffer_size = 0;
    if (setjmp(trap.jump))
    {
        jpeg_destroy_compress(&info);
        free(buffer);
        error = trap.message[0] ? trap.message : "JPEG encoding failed";
        return false;
    }
    jpeg_create_compress(&info);
    unsigned char* target = nullptr;
    jpeg_mem_dest(&info, &target, &buffer_size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX; // the alpha byte is skipped
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(picture.argb.data() + size_t(info.next_scanline) * picture.width));
        jpeg_write_scanlines(&info, &row, 1);
        buffer = target;
    }
    jpeg_finish_compress(&info);
    buffer = target;
    out.assign(buffer, buffer + buffer_size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return true;
}

} // namespace platform::d3dx9::image
