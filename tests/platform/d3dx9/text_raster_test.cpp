// Text rasterisation for the D3DX font: the face falls back, sizes are in pixels, lines stack, glyphs stand upright.
#include "d3dx9/text_raster.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9;

// Renders short strings and measures the resulting coverage bitmap instead of comparing it with
// stored pictures, so the checks hold for whichever face is found. A request goes to
// open_text_raster, the raster renders a string, and the two helpers below reduce the bitmap to
// its inked rows and the width of one row. Both count a pixel as ink above a coverage of 64, which
// ignores faint antialiased fringes.
struct InkRows
{
    int first = -1, last = -1;
};

InkRows ink_rows(const TextBitmap& bitmap)
{
    InkRows rows;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.coverage[size_t(y) * bitmap.width + x] > 64)
            {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
            }
    // A bitmap without ink returns -1 for both rows, so the usual last - first + 1 would give 1,
    // not 0.
    return rows;
}

int ink_width_of_row(const TextBitmap& bitmap, int y)
{
    int left = -1, right = -1;
    for (int x = 0; x < bitmap.width; ++x)
        if (bitmap.coverage[size_t(y) * bitmap.width + x] > 64)
        {
            if (left < 0)
                left = x;
            right = x;
        }
    // The width spans from the first to the last inked pixel and includes gaps, so the two legs of
    // an 'A' count as one wide row.
    return left < 0 ? 0 : right - left + 1;
}

TEST(TextRaster, FrameTimeTextInAMissingFaceStillDraws)
{
    FontRequest request;
    request.face = "Tahoma"; // not installed here: the closest face stands in
    // A negative height asks for the em size in pixels, a positive one for the whole line cell.
    request.height = -9;
    request.weight = 100;
    auto raster = open_text_raster(request);
    ASSERT_TRUE(raster);
    const TextBitmap bitmap = raster->render("Refresh rate = 16 ms", TextAlign::Left, 0);
    EXPECT_GT(bitmap.width, 60);
    EXPECT_LT(bitmap.width, 160);
    EXPECT_GE(bitmap.height, 9);
    EXPECT_LE(bitmap.height, 16);
    // Coverage is one value per pixel with no padding between rows, which the helpers rely on when
    // they index y * width + x.
    EXPECT_EQ(bitmap.coverage.size(), size_t(bitmap.width) * bitmap.height);
    // Solid ink must be present before the row count below means anything, since a blank bitmap
    // would pass that upper limit.
    EXPECT_GT(*std::max_element(bitmap.coverage.begin(), bitmap.coverage.end()), 128);
    const InkRows rows = ink_rows(bitmap);
    EXPECT_LE(rows.last - rows.first + 1, 12); // glyphs of a 9-pixel em
}

TEST(TextRaster, ALightWeightOfAMissingFaceDrawsTheSubstitutesRegularCut)
{
    // Tahoma has no light cut: a light request draws its regular one, and so must the face standing in for it.
    FontRequest light;
    light.face = "Tahoma";
    light.height = -9;
    light.weight = 100;
    // Copying the request leaves the weight as the only difference between the two.
    FontRequest regular = light;
    regular.weight = 400;
    auto light_raster = open_text_raster(light);
    auto regular_raster = open_text_raster(regular);
    ASSERT_TRUE(light_raster && regular_raster);
    const TextBitmap a = light_raster->render("Refresh rate = 16 ms", TextAlign::Left, 0);
    const TextBitmap b = regular_raster->render("Refresh rate = 16 ms", TextAlign::Left, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.coverage, b.coverage);
}

TEST(TextRaster, LinesStackAndTheHeightCountsThem)
{
    FontRequest request;
    request.face = "DejaVu Sans";
    request.height = -12;
    auto raster = open_text_raster(request);
    ASSERT_TRUE(raster);
    const TextBitmap one = raster->render("Line", TextAlign::Left, 0);
    const TextBitmap three = raster->render("Line\nLine\nLine", TextAlign::Left, 0);
    EXPECT_EQ(one.height, raster->line_height());
    EXPECT_NEAR(three.height, 3 * one.height, 2);
    // The bitmap is as wide as its widest line, so repeating the same line adds height only.
    EXPECT_EQ(three.width, one.width);
}

TEST(TextRaster, PositiveHeightIsTheCell)
{
    FontRequest em, cell;
    em.face = cell.face = "DejaVu Sans";
    em.height = -20;
    cell.height = 20;
    // An em of 20 leaves ascent plus descent taller than 20, whereas a cell of 20 has to hold
    // both.
    EXPECT_GT(open_text_raster(em)->line_height(), 20);
    EXPECT_NEAR(open_text_raster(cell)->line_height(), 20, 1);
}

TEST(TextRaster, GlyphsStandUpright)
{
    FontRequest request;
    request.face = "DejaVu Sans";
    request.height = -40;
    request.weight = 700;
    const TextBitmap a = open_text_raster(request)->render("A", TextAlign::Left, 0);
    const InkRows rows = ink_rows(a);
    // Enough rows are needed for the two samples below to fall inside the glyph, near its opposite
    // ends.
    ASSERT_GT(rows.last - rows.first, 20);
    // An 'A' is narrow at its apex and wide at its feet.
    EXPECT_LT(ink_width_of_row(a, rows.first + 2), ink_width_of_row(a, rows.last - 2));
}

TEST(TextRaster, Latin1TextIsAccepted)
{
    FontRequest request;
    request.face = "DejaVu Sans";
    request.height = -12;
    // The byte 0xE9 is an accented e in Latin-1 but an incomplete sequence in UTF-8, so the text
    // cannot be treated as strict UTF-8.
    const TextBitmap bitmap = open_text_raster(request)->render(std::string("Caf\xE9"), TextAlign::Left, 0);
    EXPECT_GT(bitmap.width, 0);
}

} // namespace
