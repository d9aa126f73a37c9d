// DrawTextA: the layer's own line breaking (so what is measured is exactly what is drawn), widths and glyph
// coverage from the text backend, blended in the text colour into the DC's bitmap; and the icon-title font.
#include "common/strings.h"
#include "win32/gdi/backend.h"
#include "win32/gdi/gdi_objects.h"
#include "win32/kernel/last_error.h"
#include "win32/registry/linux_desktop.h"

#include <cstring>

namespace platform::win32::gdi
{
namespace
{

// The start of each UTF-8 character, so that cuts never split one.
size_t previous_character(const std::string& s, size_t end)
{
    if (end == 0)
        return 0;
    size_t at = end - 1;
    // Bytes of the form 10xxxxxx continue a character, so the loop steps back over them to its
    // first byte.
    while (at > 0 && (static_cast<unsigned char>(s[at]) >> 6) == 2)
        --at;
    return at;
}

// The longest prefix of word whose width plus suffix fits in width.
std::string cut_to_fit(TextFont* font, const std::string& word, const std::string& suffix, int width)
{
    std::string prefix = word;
    // Whole characters are dropped from the end and the text is measured again with the suffix,
    // since shaping can change widths. If nothing fits, the suffix alone is returned, even when it
    // is wider than width.
    while (!prefix.empty() && text_width(font, prefix + suffix) > width)
        prefix.resize(previous_character(prefix, prefix.size()));
    return prefix + suffix;
}

std::string strip_prefixes(const std::string& text)
{
    // "&&" draws "&"; "&x" draws x (the underline is not drawn).
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Skips the '&' and lets the next byte through unseen, so "&&" leaves one '&'. An '&' at
        // the very end is dropped. Working on bytes is fine in UTF-8, where '&' cannot occur
        // inside a longer character.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

// The finished lines with their widths at the same index. DrawTextA takes both the measured
// rectangle and the drawing from it.
struct Layout
{
    std::vector<std::string> lines;
    std::vector<int> widths;
    int line_height = 0;
};

// Splits the text into paragraphs at line breaks, then wraps or shortens each to width pixels as
// format asks. There is at least one line even for empty text, so the result is at least one line
// high.
Layout lay_out(TextFont* font, const std::string& text, int width, UINT format)
{
    Layout layout;
    layout.line_height = text_line_height(font);
    std::vector<std::string> paragraphs;
    if (format & DT_SINGLELINE)
    {
        std::string one;
        // Each break character becomes its own blank, so "\r\n" turns into two.
        for (char c : text)
            one += c == '\r' || c == '\n' ? ' ' : c;
        paragraphs.push_back(one);
    }
    else
    {
        std::string current;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '\r' || text[i] == '\n')
            {
                paragraphs.push_back(current);
                current.clear();
                // "\r\n" counts as one break; a lone '\r' or '\n' counts as one as well.
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            }
            else
                current += text[i];
        }
        // Added even when empty: "a\n" makes two paragraphs and so two lines of height.
        paragraphs.push_back(current);
    }
    bool ellipsis = format & DT_END_ELLIPSIS;
    bool wordbreak = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    // The last word of the whole text: the only one a cut ends with "...".
    size_t last_paragraph = paragraphs.size() - 1;
    // Trailing blank paragraphs are passed over, so in "word\n\n" the word still counts as the end
    // of the text. The index cannot run below 0, as paragraphs is never empty.
    while (last_paragraph > 0 && paragraphs[last_paragraph].find_first_not_of(' ') == std::string::npos)
        --last_paragraph;

    for (size_t p = 0; p < paragraphs.size(); ++p)
    {
        const std::string& para = paragraphs[p];
        if (!wordbreak)
        {
            std::string line = para;
            // Without word breaking, each paragraph that is too wide gets its own "...".
            if (ellipsis && text_width(font, line) > width)
                line = cut_to_fit(font, line, "...", width);
            layout.lines.push_back(line);
            continue;
        }
        // Words with the blanks before them.
        struct Word
        {
            std::string blanks, text;
        };
        std::vector<Word> words;
        size_t i = 0;
        while (i < para.size())
        {
            size_t start = i;
            while (i < para.size() && para[i] == ' ')
                ++i;
            size_t word_start = i;
            while (i < para.size() && para[i] != ' ')
                ++i;
            words.push_back({para.substr(start, word_start - start), para.substr(word_start, i - word_start)});
        }
        // An empty paragraph still takes up a line.
        if (words.empty())
        {
            layout.lines.push_back("");
            continue;
        }
        std::string line;
        bool line_has_word = false;
        for (size_t w = 0; w < words.size(); ++w)
        {
            const Word& word = words[w];
            bool last_word = p == last_paragraph && w + 1 == words.size();
            if (line_has_word)
            {
                // Words are added greedily, and the whole candidate is measured rather than a sum
                // of word widths. With room for five equal characters, "ab cd ef" gives "ab cd"
                // and then "ef".
                std::string candidate = line + word.blanks + word.text;
                if (text_width(font, candidate) <= width)
                {
                    line = candidate;
                    continue;
                }
                layout.lines.push_back(line); // the blanks at the break are dropped
                line.clear();
                line_has_word = false;
            }
            // First word of a line: leading blanks of the paragraph stay, those after a break do not.
            std::string first = (w == 0 ? word.blanks : "") + word.text;
            // A word too wide for a line of its own is cut only with DT_END_ELLIPSIS; otherwise it
            // stays whole and reaches past the width.
            if (text_width(font, first) > width && ellipsis)
                first = last_word ? cut_to_fit(font, first, "...", width) : cut_to_fit(font, first, "", width);
            line = first;
            line_has_word = true;
        }
        layout.lines.push_back(line);
    }
    // Measured after all cutting, so these are the widths of the text as drawn.
    for (const std::string& line : layout.lines)
        layout.widths.push_back(text_width(font, line));
    return layout;
}

// The shaped font for the DC's selected font. The caller must hold the table lock, because the
// Font belongs to the table and its text member is filled in here.
TextFont* font_of(Dc& dc)
{
    Font* font = find_font(dc.font);
    if (!font)
    {
        // The selected font was deleted: draw with the icon-title font, as a stock font would.
        static Font* fallback = new Font{icon_title_font(), nullptr};
        font = fallback;
    }
    // Made at the first use and kept in the Font, so later calls reuse it; DeleteObject releases
    // it.
    if (!font->text)
        font->text = make_text_font(font->log);
    return font->text;
}

// Puts one line's coverage into the bitmap with its top left at x, y. Pixels outside the bitmap
// are always skipped, those outside clip only when clipped is set. The right and bottom edges of
// clip are exclusive.
void blend_line(Bitmap& b, const Dc& dc, const std::vector<uint8_t>& coverage, int line_width, int line_height, int x,
                int y, const RECT& clip, bool clipped)
{
    uint32_t text_raw = raw_from_colorref(b.format, dc.text_colour);
    for (int j = 0; j < line_height; ++j)
    {
        int py = y + j;
        if (py < 0 || py >= b.height || (clipped && (py < clip.top || py >= clip.bottom)))
            continue;
        for (int i = 0; i < line_width; ++i)
        {
            int px = x + i;
            if (px < 0 || px >= b.width || (clipped && (px < clip.left || px >= clip.right)))
                continue;
            // coverage is packed with line_width bytes to a row, so line_width must be the width
            // it was rendered with.
            uint32_t a = coverage[size_t(j) * size_t(line_width) + size_t(i)];
            if (a == 0)
                continue;
            if (b.format == PixelFormat::Mono || a == 255)
            {
                // A monochrome pixel cannot be mixed: coverage from 128 up sets the text colour,
                // less leaves the pixel alone.
                if (b.format != PixelFormat::Mono || a >= 128)
                    write_raw(b, px, py, text_raw);
                continue;
            }
            // Mixed as 8-bit components, since the packed fields of a raw value cannot be weighted
            // as one number.
            COLORREF under = colorref_from_raw(b.format, read_raw(b, px, py));
            // The 127 rounds to nearest: with a = 128, black under white text gives (255 * 128 +
            // 127) / 255 = 128.
            auto mix = [a](uint32_t d, uint32_t s) { return (d * (255 - a) + s * a + 127) / 255; };
            COLORREF mixed =
                RGB(mix(GetRValue(under), GetRValue(dc.text_colour)), mix(GetGValue(under), GetGValue(dc.text_colour)),
                    mix(GetBValue(under), GetBValue(dc.text_colour)));
            write_raw(b, px, py, raw_from_colorref(b.format, mixed)); // the fourth byte stays 0
        }
    }
}

} // namespace

// Builds the font from the desktop's font setting, or Sans at 8 points without a usable one. The
// static is set up once, so a setting changed while the process runs is not picked up. Callers get
// a copy.
LOGFONTA icon_title_font()
{
    static const LOGFONTA font = [] {
        LOGFONTA lf;
        std::memset(&lf, 0, sizeof lf);
        std::string face = "Sans";
        int points = 8;
        bool bold = false, italic = false;
        std::string setting;
        if (registry::read_gsetting("org.gnome.desktop.interface", "font-name", &setting))
        {
            // "Family Name [Style...] Size": the last word is the size, style words are taken off the family.
            size_t blank = setting.find_last_of(' ');
            // A setting without a blank has no separate size and leaves the defaults in place.
            if (blank != std::string::npos && blank > 0)
            {
                int size = std::atoi(setting.c_str() + blank + 1);
                std::string family = setting.substr(0, blank);
                for (const char* style : {" Bold", " Italic", " Oblique", " Regular", " Medium"})
                {
                    size_t at = family.rfind(style);
                    if (at != std::string::npos && at + std::strlen(style) == family.size())
                    {
                        bold = bold || !std::strcmp(style, " Bold");
                        italic = italic || !std::strcmp(style, " Italic") || !std::strcmp(style, " Oblique");
                        family.resize(at);
                    }
                }
                // atoi gives 0 for a last word that is no number, which fails this test; family
                // and size are then both left at their defaults.
                if (size > 0 && size < 100 && !family.empty())
                {
                    face = family;
                    points = size;
                }
            }
        }
        const int dpi = 96; // memory DCs and text work without a display; 96 dots per inch assumed
        // Negative, as it is an em height in pixels. Half the divisor rounds to nearest: 8 points
        // give (768 + 36) / 72 = 11, 11 points give 15.
        lf.lfHeight = -((points * dpi + 36) / 72);
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = italic;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        // At most one byte less than the field is copied, and the memset above supplies the
        // terminator.
        std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        return lf;
    }();
    return font;
}

} // namespace platform::win32::gdi

using namespace platform::win32;
using namespace platform::win32::gdi;

// Prepares the text, lays it out, then either reports the rectangle or draws line by line. Returns
// the height of all lines in pixels, without any offset from vertical alignment, and 0 on failure.
extern "C" int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, 0);
    // Null text passes only with a count of 0, which makes an empty string; a count below 0 needs
    // a terminated string.
    if (!lprc || (!lpchText && cchText != 0))
        return fail(ERROR_INVALID_PARAMETER, 0);
    std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText ? lpchText : "", size_t(cchText));
    if (!(format & DT_NOPREFIX))
        text = strip_prefixes(text);
    // The backend takes valid UTF-8 only, and a byte count can end in the middle of a character.
    // Repaired before the layout, so measuring and drawing see the same bytes.
    text = platform::common::repair_utf8(text);
    TextFont* font = font_of(*dc);
    int width = lprc->right - lprc->left;
    Layout layout = lay_out(font, text, width, format);
    int lh = layout.line_height;
    int total = int(layout.lines.size()) * lh;
    // Nothing is drawn. The left and top edges stay, and the right and bottom ones move to fit the
    // text.
    if (format & DT_CALCRECT)
    {
        int widest = 0;
        for (int w : layout.widths)
            widest = std::max(widest, w);
        lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + total;
        return total;
    }
    int top = lprc->top;
    if (format & DT_SINGLELINE)
    {
        // A rectangle 20 high with a line of 13 starts the text 3 pixels down.
        if (format & DT_VCENTER)
            top = lprc->top + (lprc->bottom - lprc->top - lh) / 2;
        else if (format & DT_BOTTOM)
            top = lprc->bottom - lh;
    }
    Bitmap& b = *selected_bitmap(*dc);
    bool clipped = !(format & DT_NOCLIP);
    std::vector<uint8_t> coverage;
    for (size_t k = 0; k < layout.lines.size(); ++k)
    {
        int lw = layout.widths[k];
        int x = lprc->left;
        if (format & DT_CENTER)
        {
            int d = width - lw;
            // For d = 3 the line moves right by 1. For d = -3 plain division would give -1, but
            // the line moves left by 2.
            x += d >= 0 ? d / 2 : -((-d + 1) / 2); // rounded down
        }
        else if (format & DT_RIGHT)
            x = lprc->right - lw;
        int y = top + int(k) * lh;
        if (dc->background_mode == OPAQUE)
        {
            uint32_t bk = raw_from_colorref(b.format, dc->background_colour);
            // The background covers just the line's own box and must be painted before the text,
            // whose soft edges are mixed with what lies beneath.
            for (int py = std::max(y, 0); py < std::min(y + lh, b.height); ++py)
                for (int px = std::max(x, 0); px < std::min(x + lw, b.width); ++px)
                    if (!clipped || (px >= lprc->left && px < lprc->right && py >= lprc->top && py < lprc->bottom))
                        write_raw(b, px, py, bk);
        }
        // An empty line has nothing to render, but it keeps its place because y comes from the
        // line index.
        if (lw <= 0 || lh <= 0)
            continue;
        render_text_line(font, layout.lines[k], lw, lh, &coverage);
        blend_line(b, *dc, coverage, lw, lh, x, y, *lprc, clipped);
    }
    return total;
}

extern "C" BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    (void)fWinIni;
    // Answers one query, the icon-title font, and wants uiParam to be exactly the size of the
    // structure written to pvParam.
    if (uiAction != SPI_GETICONTITLELOGFONT || uiParam != sizeof(LOGFONTA) || !pvParam)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    LOGFONTA font = icon_title_font();
    std::memcpy(pvParam, &font, sizeof font);
    return TRUE;
}
