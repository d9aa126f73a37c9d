// Pictures: JPEG textures (fixed settings, so the bytes never change) and the credits bitmap.
#include "assetgen.h"

#include <cstdio>
#include <cstring>

#include <cairo.h>
#include <jpeglib.h>
#include <pango/pangocairo.h>

namespace assetgen
{

// Expects rows of packed RGB without padding. There is no error result: the standard libjpeg
// handler prints a fatal error and ends the process.
std::vector<uint8_t> encode_jpeg(const Image& image, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null and 0 makes libjpeg allocate and grow the buffer itself; it then belongs
    // to this function and is freed below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(image.width);
    c.image_height = static_cast<JDIMENSION>(image.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset
    // quality, sampling and coding, so each override has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Full-resolution chroma: small atlas islands would smear colour across their edges at 4:2:0.
    for (int i = 0; i < c.num_components; ++i)
    {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    // The integer transform avoids floating-point differences between machines, which helps to
    // keep the bytes fixed.
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height)
    {
        // The library takes a non-const row pointer although it just reads. jpeg_write_scanlines()
        // advances next_scanline, which moves the loop on.
        JSAMPROW row = const_cast<JSAMPROW>(&image.rgb[static_cast<size_t>(c.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Copied after the finish call, which flushes the last bytes and sets the final out and size.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// False means the header was not accepted, and image is then left as it was. A fatal error inside
// the library ends the process instead.
bool decode_jpeg(const std::vector<uint8_t>& bytes, Image& image)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // Output settings take effect when placed between reading the header and starting the
    // decompression.
    d.out_color_space = JCS_RGB;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    // The output size is settled by jpeg_start_decompress(), so the buffer is sized after it.
    image.width = static_cast<int>(d.output_width);
    image.height = static_cast<int>(d.output_height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = &image.rgb[static_cast<size_t>(d.output_scanline) * image.width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

namespace
{

// The credits palette: entry 0 is the transparent black outside the panel; nothing else is exact black.
const uint8_t palette[16][3] = {
    {0, 0, 0},    {12, 12, 20},   {30, 36, 60},   {56, 70, 110},   {150, 170, 210}, {230, 236, 246},
    {36, 60, 76}, {52, 124, 128}, {72, 196, 190}, {40, 44, 56},    {110, 118, 132}, {196, 200, 208},
    {60, 40, 24}, {150, 90, 30},  {250, 150, 50}, {255, 255, 255},
};

// Text is drawn anti-aliased over the panel, then each pixel takes one of four blend steps of its colour ramp.
void draw_text(cairo_t* cr, const char* font, const char* text, double x, double y)
{
    // x and y give the top left corner of the layout, not the baseline. The layout keeps its own
    // copy of the font description, so both objects can be released here.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

} // namespace

// Works on one palette index per byte until the picture is complete, then packs two pixels into
// each byte of a 4-bit BMP.
std::vector<uint8_t> build_credits_bmp()
{
    const int W = 256, H = 128;
    std::vector<uint8_t> index(static_cast<size_t>(W) * H, 0);
    // Panel: a rounded dark rectangle with a light rim, 4 pixels clear of the picture's edges.
    const int x0 = 4, y0 = 4, x1 = W - 5, y1 = H - 5, radius = 12;
    // The inset shrinks the rectangle and the corner radius together, so the outlines stay
    // concentric.
    auto inside = [&](int x, int y, int inset) {
        int ax0 = x0 + inset, ay0 = y0 + inset, ax1 = x1 - inset, ay1 = y1 - inset, r = radius - inset;
        if (x < ax0 || x > ax1 || y < ay0 || y > ay1)
            return false;
        // The nearest corner centre, or the pixel itself along straight parts, where the distance
        // is then 0. Pixel (4, 4) is measured from (16, 16): 288 is more than 144, so it lies
        // outside.
        int cx = x < ax0 + r ? ax0 + r : (x > ax1 - r ? ax1 - r : x);
        int cy = y < ay0 + r ? ay0 + r : (y > ay1 - r ? ay1 - r : y);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            if (!inside(x, y, 0))
                continue;
            // From the outside in: two pixels of entry 4, one of entry 3, then the panel in entry
            // 1.
            index[static_cast<size_t>(y) * W + x] = inside(x, y, 2) ? (inside(x, y, 3) ? 1 : 3) : 4;
        }

    // Text through pango into grey levels; the title in teal, the lines in white, a thin orange rule between.
    struct Line
    {
        const char* font;
        const char* text;
        double y;
        int ramp[4]; // panel .. full colour
    };
    const Line lines[] = {
        {"DejaVu Sans Bold 19px", "Zib'n Mavo", 12, {1, 6, 7, 8}},
        {"DejaVu Sans 11px", "A desktop screen saver", 48, {1, 9, 10, 5}},
        {"DejaVu Sans 11px", "Characters, code and pictures", 66, {1, 9, 10, 5}},
        {"DejaVu Sans 11px", "by the Zib'n Mavo team", 82, {1, 9, 10, 5}},
        {"DejaVu Sans Bold 10px", "Free software", 100, {1, 12, 13, 14}},
    };
    for (const Line& line : lines)
    {
        // Each line gets a fresh surface that holds coverage alone, so the alpha read below comes
        // from this line's text and no other.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
        cairo_t* cr = cairo_create(s);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(cr, fo);
        // Centre the line horizontally.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string(line.font);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, line.text, -1);
        // Measured with the same context and font options as the drawing, so the width fits what
        // draw_text() puts down.
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        pango_font_description_free(desc);
        g_object_unref(layout);
        // The whole-number division starts the text on a full pixel.
        draw_text(cr, line.font, line.text, (W - tw) / 2, line.y);
        // Cairo may hold back drawing; it must be flushed before the pixels are read directly.
        cairo_surface_flush(s);
        const unsigned char* a = cairo_image_surface_get_data(s);
        // Rows may be padded, so they are addressed by stride and not by W.
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                int alpha = a[y * stride + x];
                // Faint coverage leaves the panel as it is, and an inset of 4 keeps text off the
                // three-pixel rim.
                if (alpha < 40 || !inside(x, y, 4))
                    continue;
                // Steps 1 to 3 pick from the ramp: alpha 150 in the title gives step 2 and so
                // entry 7.
                int step = alpha < 110 ? 1 : (alpha < 190 ? 2 : 3);
                index[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(line.ramp[step]);
            }
        cairo_font_options_destroy(fo);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    for (int x = 60; x < W - 60; ++x)
        index[static_cast<size_t>(40) * W + x] = 14;

    std::vector<uint8_t> bmp;
    auto u16 = [&](int v) {
        bmp.push_back(static_cast<uint8_t>(v & 0xFF));
        bmp.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    };
    // A row is 128 bytes, already a multiple of 4 as BMP demands, so no padding is written. That
    // makes 16384 bytes of pixels after 118 bytes of headers and palette, 16502 in all.
    const uint32_t image_size = W / 2 * H, offset = 14 + 40 + 64;
    bmp.push_back('B');
    bmp.push_back('M');
    u32(offset + image_size);
    u16(0);
    u16(0);
    u32(offset);
    u32(40);
    u32(W);
    u32(H);
    u16(1);
    u16(4);
    u32(0); // BI_RGB
    u32(image_size);
    u32(2835);
    u32(2835);
    u32(16);
    u32(16);
    for (const auto& c : palette)
    {
        // BMP stores palette colours as blue, green, red and a zero byte.
        bmp.push_back(c[2]);
        bmp.push_back(c[1]);
        bmp.push_back(c[0]);
        bmp.push_back(0);
    }
    // A positive height in the header means rows run from the bottom up. The left pixel takes the
    // high half of the byte: entries 1 and 14 become 0x1E.
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; x += 2)
            bmp.push_back(static_cast<uint8_t>((index[static_cast<size_t>(y) * W + x] << 4) |
                                               index[static_cast<size_t>(y) * W + x + 1]));
    return bmp;
}

} // namespace assetgen
