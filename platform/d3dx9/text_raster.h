// The font backend the D3DX font front calls: text laid out and rasterised into a coverage map.
// Only platform/d3dx9/pango/ includes pango and cairo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::d3dx9
{

struct FontRequest
{
    std::string face; // the face asked for; fontconfig picks the closest installed one when it is missing
    int height = 0;   // < 0: em height in pixels; > 0: cell height (ascent + descent) in pixels; 0: 12 pixels
    int width = 0;    // average character width; 0 = the face's own proportions (the only value honoured)
    int weight = 400; // 100 … 900 as in LOGFONT; 0 = normal
    bool italic = false;
};

// Horizontal placement inside the layout box, as DT_LEFT, DT_CENTER, DT_RIGHT.
enum class TextAlign
{
    Left,
    Centre,
    Right,
};

// One rasterised block of text: 8-bit coverage, top row first.
struct TextBitmap
{
    int width = 0;
    int height = 0;                // the laid-out height (every line, ascent to descent), what DrawText reports
    std::vector<uint8_t> coverage; // width x height
};

class TextRaster
{
  public:
    virtual ~TextRaster() = default;

    // Lays out the UTF-8 or Latin-1 text (one line per '\n'; with `wrap_width` > 0 lines wrap at word boundaries
    // to that many pixels) and rasterises it. Lines are aligned within the widest line, or within `wrap_width`.
    virtual TextBitmap render(const std::string& text, TextAlign align, int wrap_width) = 0;

    // The height in pixels of one line of this font.
    virtual int line_height() = 0;
};

// Never fails for a missing face: a font of the closest face is made instead. Null only when no font can be made
// at all (no fontconfig configuration).
std::unique_ptr<TextRaster> open_text_raster(const FontRequest& request);

} // namespace platform::d3dx9
