// What the GDI front needs from its text backend (cairo + pango): shaping widths and rendering coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::gdi
{

struct TextFont;

// A shaped font for a LOGFONTA; made on first use of a font, freed with release_text_font.
TextFont* make_text_font(const LOGFONTA& log);
void release_text_font(TextFont* font);

// Ascent + descent in whole pixels, the same for every line.
int text_line_height(TextFont* font);

// The advance width of one line of valid UTF-8 text, in whole pixels.
int text_width(TextFont* font, const std::string& utf8);

// Renders one line into width x height coverage values (0..255), top row first; grey-scale antialiasing,
// none when the font asks for NONANTIALIASED_QUALITY.
void render_text_line(TextFont* font, const std::string& utf8, int width, int height, std::vector<uint8_t>* coverage);

} // namespace platform::win32::gdi
