// One bad title, measured and drawn through GDI's DrawTextA and through the D3DX font's rasteriser: both read it
// as the one repaired text.
#include "common/strings.h"
#include "d3dx9/text_raster.h"
#include "platform/win32/gdi/gdi_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Latin-1 bytes beside a well-formed "é": the characters a reader of either path must see are "Café été".
const std::string kBadTitle = "Caf\xE9 \xC3\xA9t\xE9";
// The two lone E9 bytes become C3 A9, while the C3 A9 that was already there is kept.
const std::string kMeant = "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9";
// What a stand-in for every bad byte would show instead.
const std::string kStandIns = "Caf\xEF\xBF\xBD \xC3\xA9t\xEF\xBF\xBD";

// The drawing tests below compare against kMeant, so this one ties that constant to what
// repair_utf8 really returns.
TEST(TextRepair, TheRepairReadsTheBadTitleAsMeant)
{
    EXPECT_EQ(platform::common::repair_utf8(kBadTitle), kMeant);
}

struct GdiText
{
    // Starts as the whole canvas and is then overwritten by the DT_CALCRECT call with the extent
    // of the text.
    RECT measured{};
    // One entry for each canvas pixel, row by row from y = 0.
    std::vector<uint32_t> pixels;
};

// Font, canvas size and colours are the same on every call, so two results can differ only through
// the text.
GdiText through_gdi(const std::string& text)
{
    LOGFONTA lf{};
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns GdiText.
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
    HFONT font = CreateFontIndirectA(&lf);
    DibCanvas canvas(120, 30);
    canvas.fill(RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    GdiText out;
    out.measured = RECT{0, 0, 120, 30};
    DrawTextA(canvas.dc(), text.c_str(), int(text.size()), &out.measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    RECT cell{0, 0, 120, 30};
    // DT_CALCRECT measures without drawing, so the text needs this second call, with a fresh
    // rectangle that the measuring has not shrunk.
    DrawTextA(canvas.dc(), text.c_str(), int(text.size()), &cell, DT_NOPREFIX | DT_SINGLELINE);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            out.pixels.push_back(canvas.pixel(x, y));
    // The font has to leave the device context before it is deleted, as GDI objects must not be
    // deleted while selected.
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    return out;
}

TEST(TextRepair, GdiMeasuresAndDrawsTheBadTitleAsTheRepairedOne)
{
    const GdiText bad = through_gdi(kBadTitle), meant = through_gdi(kMeant), stand_ins = through_gdi(kStandIns);
    EXPECT_EQ(bad.measured.right, meant.measured.right);
    EXPECT_EQ(bad.measured.bottom, meant.measured.bottom);
    EXPECT_TRUE(bad.pixels == meant.pixels) << "the same pixels as the title meant";
    // Without this check the test would also pass if nothing were drawn, since two blank canvases
    // are equal.
    EXPECT_FALSE(bad.pixels == stand_ins.pixels) << "the check can tell the two policies apart";
}

TEST(TextRepair, TheD3dxFontMeasuresAndDrawsTheBadTitleAsTheRepairedOne)
{
    using namespace platform::d3dx9;
    FontRequest request;
    request.face = "DejaVu Sans";
    request.height = -13;
    std::unique_ptr<TextRaster> raster = open_text_raster(request);
    ASSERT_NE(raster, nullptr);
    const TextBitmap bad = raster->render(kBadTitle, TextAlign::Left, 0);
    const TextBitmap meant = raster->render(kMeant, TextAlign::Left, 0);
    const TextBitmap stand_ins = raster->render(kStandIns, TextAlign::Left, 0);
    EXPECT_EQ(bad.width, meant.width);
    EXPECT_EQ(bad.height, meant.height);
    EXPECT_TRUE(bad.coverage == meant.coverage) << "the same coverage as the title meant";
    // A difference in either width or coverage is enough here; a raster that ignored its text
    // would pass the equalities above but fail this.
    EXPECT_FALSE(bad.width == stand_ins.width && bad.coverage == stand_ins.coverage);
}

} // namespace
