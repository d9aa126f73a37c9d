// Text for GDI through pango: one font map and context per thread (pango objects are not shared across threads),
// glyphs rendered into an A8 cairo surface as coverage, grey-scale antialiasing, never sub-pixel.
#include "win32/gdi/backend.h"

#include <cmath>
#include <cstring>

#include <pango/pangocairo.h>

namespace platform::win32::gdi
{

// Measures and draws single lines of UTF-8 text with pango. make_text_font turns a LOGFONTA into a
// font description and measures its ascent and line height once; text_width and render_text_line
// then build a short-lived layout from that description for each call. The font itself holds no
// layout or context, so each call uses the context of the thread it runs on. A font must be given
// to release_text_font when its owner is done with it.
struct TextFont
{
    PangoFontDescription* description = nullptr;
    bool antialias = true;
    int line_height = 0;
    int ascent = 0;
};

namespace
{

// Per thread, made on first use and left to the end of the process (the engine thread and the main thread).
PangoContext* thread_context()
{
    thread_local PangoContext* context = nullptr;
    if (!context)
    {
        PangoFontMap* map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        // The context holds its own reference to the map, so this drops only the local one.
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        // Metrics are rounded to whole pixels, which suits callers that place text by whole
        // pixels.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96);
    }
    return context;
}

void measure_metrics(TextFont* font)
{
    PangoFontMetrics* metrics = pango_context_get_metrics(thread_context(), font->description, nullptr);
    // Ascent and descent are rounded up separately so that neither is cut: 10.2 and 3.4 give 11 +
    // 4 = 15, where rounding the sum would give 14.
    int ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics));
    int descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    font->ascent = ascent;
    // At least 1, which also keeps the division in make_text_font defined.
    font->line_height = std::max(1, ascent + descent);
}

// The caller owns the layout and must unref it. text_width and render_text_line both come through
// here, so a line is shaped the same way for measuring and for drawing.
PangoLayout* make_layout(TextFont* font, const std::string& utf8)
{
    PangoLayout* layout = pango_layout_new(thread_context());
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    // Line-break characters in the text do not start a second line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

} // namespace

TextFont* make_text_font(const LOGFONTA& log)
{
    auto* font = new TextFont;
    font->description = pango_font_description_new();
    // One byte longer than lfFaceName and zeroed, so a name that fills the whole field is still
    // terminated.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, log.lfFaceName, LF_FACESIZE);
    pango_font_description_set_family(font->description, face[0] ? face : "Sans");
    int weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : int(log.lfWeight);
    // FW_DONTCARE has become normal weight by now; other values are held within 100 to 1000.
    pango_font_description_set_weight(font->description, PangoWeight(std::min(1000, std::max(100, weight))));
    pango_font_description_set_style(font->description, log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    font->antialias = log.lfQuality != NONANTIALIASED_QUALITY;
    // lfHeight < 0: the em height in pixels; > 0: the cell height (ascent + descent); 0: the icon-title size.
    int em = log.lfHeight < 0 ? -int(log.lfHeight) : log.lfHeight > 0 ? int(log.lfHeight) : 11;
    // An absolute size is in device units, so the context's resolution does not scale it.
    pango_font_description_set_absolute_size(font->description, double(em) * PANGO_SCALE);
    measure_metrics(font);
    if (log.lfHeight > 0 && font->line_height > 0)
    {
        // The first size was only a trial. If a cell height of 20 measures as a line of 25, the em
        // becomes 20 * 20 / 25 = 16. The metrics are then taken again, because the rounded result
        // need not be exactly 20.
        double scaled = double(em) * log.lfHeight / font->line_height;
        pango_font_description_set_absolute_size(font->description, scaled * PANGO_SCALE);
        measure_metrics(font);
    }
    return font;
}

void release_text_font(TextFont* font)
{
    if (!font)
        return;
    pango_font_description_free(font->description);
    delete font;
}

int text_line_height(TextFont* font)
{
    return font->line_height;
}

int text_width(TextFont* font, const std::string& utf8)
{
    if (utf8.empty())
        return 0;
    PangoLayout* layout = make_layout(font, utf8);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // Rounded up so that a fraction of a pixel at the right edge still gets a column: 10.25 gives
    // 11.
    return PANGO_PIXELS_CEIL(logical.x + logical.width);
}

void render_text_line(TextFont* font, const std::string& utf8, int width, int height, std::vector<uint8_t>* coverage)
{
    // Sized and cleared before the early return, so an empty line yields all-zero coverage rather
    // than the previous line's.
    coverage->assign(size_t(width) * size_t(height), 0);
    if (utf8.empty() || width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, font->antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    PangoLayout* layout = make_layout(font, utf8);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // The baseline sits at the ascent the line height was measured with.
    int baseline = pango_layout_get_baseline(layout);
    // pango places the top of the layout at this point. With an ascent of 12 and a layout baseline
    // at 14, as a taller substitute font may give, the line moves up by 2 and its baseline stays
    // level with other lines.
    cairo_move_to(cr, 0, font->ascent - double(baseline) / PANGO_SCALE);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo pads its rows: a width of 5 has a stride of 8, while
    // coverage is packed.
    for (int y = 0; y < height; ++y)
        std::memcpy(coverage->data() + size_t(y) * size_t(width), data + size_t(y) * size_t(stride), size_t(width));
    cairo_surface_destroy(surface);
}

} // namespace platform::win32::gdi
