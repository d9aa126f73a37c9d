// Text rasterisation with pango over cairo image surfaces.
//
// Each font owns a private pango font map and context: the D3DX font lives on the engine thread while the GDI
// layer uses pango on the main thread, and pango's objects must not be shared between threads.
#include "d3dx9/text_raster.h"

#include "common/strings.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

namespace platform::d3dx9
{
namespace
{

class PangoTextRaster final : public TextRaster
{
public:
    explicit PangoTextRaster(const FontRequest& request)
    {
        font_map_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(font_map_);
        // Sizes are given in pixels: one pango point per pixel.
        pango_cairo_context_set_resolution(context_, 72.0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);

        description_ = pango_font_description_new();
        pango_font_description_set_family(description_, request.face.empty() ? "Sans" : request.face.c_str());
        int weight = request.weight <= 0 ? 400 : std::clamp(request.weight, 100, 1000);
        // A face missing here is drawn with a substitute. Its light cuts are not what the named face would show:
        // faces such as Tahoma have no light cut at all, so a light request draws their regular one.
        if (weight < 400 && !request.face.empty() && !face_is_installed(request.face))
            weight = 400;
        pango_font_description_set_weight(description_, PangoWeight(weight));
        pango_font_description_set_style(description_, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

        int em = request.height < 0 ? -request.height : (request.height == 0 ? 12 : request.height);
        pango_font_description_set_absolute_size(description_, em * PANGO_SCALE);
        if (request.height > 0)
        {
            // A positive height is the cell: scale the em so that ascent + descent fits it.
            const int cell = measure_cell();
            if (cell > 0)
            {
                em = std::max(1, int(double(em) * em / cell + 0.5));
                pango_font_description_set_absolute_size(description_, em * PANGO_SCALE);
            }
        }
        line_height_ = std::max(1, measure_cell());
    }

    // True when the font map has a family of exactly this name (letter case aside).
    bool face_is_installed(const std::string& face) const
    {
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(font_map_, &families, &count);
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), face.c_str()) == 0;
        g_free(families);
        return found;
    }

    ~PangoTextRaster() override
    {
        pango_font_description_free(description_);
        g_object_unref(context_);
        g_object_unref(font_map_);
    }

    TextBitmap render(const std::string& text, TextAlign align, int wrap_width) override
    {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, description_);
        const std::string utf8 = common::repair_utf8(text);
        pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
        if (wrap_width > 0)
        {
            pango_layout_set_width(layout, wrap_width * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        pango_layout_set_alignment(layout, align == TextAlign::Centre  ? PANGO_ALIGN_CENTER
                                           : align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);

        TextBitmap bitmap;
        bitmap.width = std::max(0, wrap_width > 0 ? wrap_width : logical.x + logical.width);
        bitmap.height = std::max(0, logical.y + logical.height);
        // Ink may stick out of the logical box (italics, accents); the bitmap keeps the logical box so that text
        // placement matches the reported size.
        if (bitmap.width > 0 && bitmap.height > 0)
        {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, bitmap.width, bitmap.height);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            pango_cairo_show_layout(cr, layout);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            bitmap.coverage.resize(size_t(bitmap.width) * bitmap.height);
            for (int y = 0; y < bitmap.height; ++y)
                std::memcpy(&bitmap.coverage[size_t(y) * bitmap.width], data + size_t(y) * stride, bitmap.width);
            cairo_surface_destroy(surface);
        }
        g_object_unref(layout);
        return bitmap;
    }

    int line_height() override { return line_height_; }

private:
    int measure_cell()
    {
        PangoFont* font = pango_font_map_load_font(font_map_, context_, description_);
        if (!font)
            return 0;
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        const int cell = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        g_object_unref(font);
        return cell;
    }

    PangoFontMap* font_map_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoFontDescription* description_ = nullptr;
    int line_height_ = 1;
};

} // namespace

std::unique_ptr<TextRaster> open_text_raster(const FontRequest& request)
{
    auto raster = std::make_unique<PangoTextRaster>(request);
    return raster;
}

} // namespace platform::d3dx9
