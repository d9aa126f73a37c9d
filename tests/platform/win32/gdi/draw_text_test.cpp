// DrawTextA through pango: measuring, word breaks, end ellipsis, drawing what was measured.
#include "gdi_support.h"

#include <cstring>
#include <string>

namespace
{

// Measures and draws text with DrawTextA and holds the two against each other. SetUp creates the
// desktop's icon title font, which most tests select into a DC before they call measure for the
// rectangle the text needs. line_height is the height of a single measured line in whatever font
// the DC holds, so line counts can be checked as multiples of it. ink scans a canvas for the box
// that drawing really touched, and the drawing tests compare that box with the measure.
class TitleText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LOGFONTA lf{};
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
        font_ = CreateFontIndirectA(&lf);
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override
    {
        DeleteObject(font_);
    }

    // Measures text in a cell of the given width with the atlas's flags.
    RECT measure(HDC dc, const std::string& text, int width, UINT extra = 0)
    {
        // DT_CALCRECT draws nothing and rewrites this rectangle: right becomes the text's width
        // and bottom its height. The 1000 is only room to start from.
        RECT r{0, 0, width, 1000};
        DrawTextA(dc, text.c_str(), int(text.size()), &r,
                  DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_END_ELLIPSIS | extra);
        return r;
    }

    // The cell is far wider than one letter, so the text cannot wrap. The result depends on the
    // font selected in dc, so select that first.
    int line_height(HDC dc)
    {
        return measure(dc, "X", 500).bottom;
    }

    HFONT font_ = nullptr;
};

// The bounding box of the pixels that are not the background.
RECT ink(const DibCanvas& c, uint32_t background)
{
    // Starts inside out, so a canvas without ink returns right = -1, which a caller can test for.
    RECT box{c.width(), c.height(), -1, -1};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if ((c.pixel(x, y) & 0xFFFFFF) != background)
            {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive, as in any RECT, hence the + 1.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

} // namespace

TEST_F(TitleText, IconTitleFontIsAPixelHeightFont)
{
    LOGFONTA lf{};
    // One byte less than the 60 of a LOGFONTA must be refused.
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, 59, &lf, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
    // A negative height asks for a character height in pixels, a positive one for a cell height.
    EXPECT_LT(lf.lfHeight, 0);
    EXPECT_NE(lf.lfFaceName[0], 0);
}

TEST_F(TitleText, ShortTitleMeasuresNarrowAndDrawsCentredInsideTheMeasure)
{
    DibCanvas canvas(75, 40);
    canvas.fill(RGB(58, 110, 165));
    HGDIOBJ old_font = SelectObject(canvas.dc(), font_);
    RECT m = measure(canvas.dc(), "Trash", 75);
    int lh = line_height(canvas.dc());
    EXPECT_GT(m.right, 0);
    EXPECT_LT(m.right, 75);
    EXPECT_EQ(m.bottom, lh);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    RECT cell{0, 0, 75, 40};
    EXPECT_EQ(DrawTextA(canvas.dc(), "Trash", 5, &cell, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS), lh);
    RECT box = ink(canvas, 0x3A6EA5);
    // Centring splits the spare width: a measure of 31 in 75 starts at 22, and the ink may reach
    // 22 + 31 + 1 = 54, one pixel of tolerance included.
    int left = (75 - m.right) / 2;
    EXPECT_GE(box.left, left);
    EXPECT_LE(box.right, left + m.right + 1);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.bottom, lh);
    // Centred: the ink's middle within two pixels of the cell's.
    EXPECT_NEAR((box.left + box.right) / 2.0, 37.5, 2.5);
    // White glyph cores, the fourth byte 0 everywhere.
    bool white = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 75; ++x)
        {
            white = white || canvas.pixel(x, y) == 0x00FFFFFF;
            ASSERT_EQ(canvas.pixel(x, y) >> 24, 0u);
        }
    EXPECT_TRUE(white);
    SelectObject(canvas.dc(), old_font);
}

TEST_F(TitleText, LongTitlesBreakAtBlanksAndLongLastWordsEndInDots)
{
    // A fixed small face, so that the line counts do not depend on the desktop's font setting.
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT small = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, small);
    int lh = line_height(dc);
    struct Case
    {
        const char* text;
        // Lines expected at a width of 71. A word too long for the cell is shortened with dots and
        // keeps one line, so the last case gives "A", the shortened word and "word".
        int lines;
    };
    const Case cases[] = {
        {"My Network Places", 2},
        {"one two three four", 2},
        {"Supercalifragilisticexpialidocious", 1},
        {"A Supercalifragilisticexpialidocious word", 3},
    };
    for (const Case& c : cases)
    {
        RECT r = measure(dc, c.text, 71);
        EXPECT_EQ(r.bottom, c.lines * lh) << c.text;
        EXPECT_LE(r.right, 71) << c.text;
        // Guards against a title that collapses to little more than its dots.
        EXPECT_GT(r.right, 20) << c.text;
    }
    // The same long word without the ellipsis flag stays whole and wider than the cell.
    RECT r{0, 0, 71, 1000};
    DrawTextA(dc, "Supercalifragilisticexpialidocious", -1, &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(r.right, 71);
    // Without DT_NOPREFIX an ampersand disappears; with it, it is drawn.
    RECT with_prefix{0, 0, 500, 100};
    DrawTextA(dc, "a&b", -1, &with_prefix, DT_CALCRECT);
    // With prefixes processed, "a&b" measures as "ab", so it must be narrower than the literal
    // text.
    EXPECT_LT(with_prefix.right, measure(dc, "a&b", 500).right);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(small);
}

TEST_F(TitleText, WhatIsMeasuredIsWhatIsDrawn)
{
    DibCanvas canvas(71, 60);
    canvas.fill(RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), font_);
    const std::string title = "Holiday pictures from the summer";
    RECT m = measure(canvas.dc(), title, 71);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    RECT cell{0, 0, 71, 60};
    DrawTextA(canvas.dc(), title.c_str(), -1, &cell, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    RECT box = ink(canvas, 0);
    // Fails here if nothing was drawn, before the comparisons below use an inside-out box.
    ASSERT_GE(box.right, 0);
    EXPECT_GE(box.left, (71 - m.right) / 2 - 1);
    EXPECT_LE(box.right, (71 - m.right) / 2 + m.right + 1);
    EXPECT_LE(box.bottom, m.bottom);
    EXPECT_GT(box.bottom, m.bottom - line_height(canvas.dc())); // the last line has ink
    // Opaque mode fills the line boxes with the background colour first.
    canvas.fill(RGB(0, 0, 0));
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 255, 0));
    RECT left{0, 0, 71, 60};
    DrawTextA(canvas.dc(), "Hi", -1, &left, DT_NOPREFIX);
    // Without DT_CENTER the text starts at the left edge, so (0, 0) lies in its line box and turns
    // green, while (70, 0) is past the end of "Hi" and stays black.
    EXPECT_EQ(canvas.pixel(0, 0), 0x0000FF00u);
    EXPECT_EQ(canvas.pixel(70, 0), 0u);
    SelectObject(canvas.dc(), old);
}

TEST_F(TitleText, InvalidUtf8IsMeasuredAndDrawnWithoutFailing)
{
    DibCanvas canvas(71, 40);
    HGDIOBJ old = SelectObject(canvas.dc(), font_);
    // Three kinds of bad UTF-8: a lead byte followed by a blank, two bytes that never occur in
    // UTF-8, and a sequence cut off by the end of the text.
    const char broken[] = "caf\xE9 \xFF\xFE na\xC3";
    RECT m = measure(canvas.dc(), broken, 71);
    EXPECT_GT(m.right, 0);
    EXPECT_GT(m.bottom, 0);
    RECT cell{0, 0, 71, 40};
    EXPECT_GT(DrawTextA(canvas.dc(), broken, -1, &cell, DT_CENTER | DT_WORDBREAK), 0);
    RECT empty{0, 0, 71, 40};
    // Empty text still has the height of one line, but no width.
    EXPECT_EQ(DrawTextA(canvas.dc(), "", 0, &empty, DT_CALCRECT), line_height(canvas.dc()));
    EXPECT_EQ(empty.right, 0);
    SelectObject(canvas.dc(), old);
}
