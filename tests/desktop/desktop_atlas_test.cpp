// The GDI half of the atlases: the colour key at each display depth, the layout, icons composed on the key and
// titles drawn and shortened to fit their cell, read back as real pixels.
#include "desktop/zmvoDesktop.h"
#include "shell/zmvoScreenMetrics.h"
#include "support/fixture_desktop.h"
#include "win32/shell/icon_table.h"

#include <cstring>
#include <memory>

#include <windows.h>

namespace
{

class DesktopAtlas : public zmvo_test::DesktopTest
{
  protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        m_iIconResolution = 32;
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n");
    }
};

// The pixel at picture row y of a bottom-up 32-bit DIB section as 0xXXRRGGBB.
uint32_t dib_pixel(HBITMAP dib, int x, int y)
{
    BITMAP bm{};
    GetObjectA(dib, sizeof bm, &bm);
    const uint8_t* p = static_cast<const uint8_t*>(bm.bmBits) + (size_t(bm.bmHeight - 1 - y) * bm.bmWidth + x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Any bitmap's pixel, through a copy into a DIB section.
uint32_t pixel(HBITMAP bitmap, int x, int y)
{
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = CreateDirectBitmap(bm.bmWidth, bm.bmHeight, dst, &bits);
    HGDIOBJ old_src = SelectObject(src, bitmap), old_dst = SelectObject(dst, dib);
    BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
    SelectObject(src, old_src);
    SelectObject(dst, old_dst);
    DeleteDC(src);
    DeleteDC(dst);
    uint32_t value = dib_pixel(dib, x, y);
    DeleteObject(dib);
    return value;
}

} // namespace

TEST_F(DesktopAtlas, ColumnsCoverEveryItem)
{
    const std::pair<size_t, int> cases[] = {{0, 1}, {1, 1},  {2, 2},    {4, 2},    {5, 3},
                                            {9, 3}, {10, 4}, {122, 12}, {144, 12}, {145, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(zmvoDesktop::ComputeNbCol(c.first), c.second) << c.first;
}

TEST_F(DesktopAtlas, TitleCellIsTheLargestBoundsMadeEven)
{
    zmvoDesktop desktop;
    DesktopItem a{}, b{};
    a.rect = {10, 10, 85, 60}; // 75 x 50
    b.rect = {0, 0, 60, 70};   // 60 x 70
    desktop.GetItems() = {a, b};
    desktop.ComputeTitleCellSize();
    EXPECT_EQ(desktop.GetTitleCellWidth(), 76);
    EXPECT_EQ(desktop.GetTitleCellHeight(), 38);
    EXPECT_EQ(desktop.GetNbCol(), 2);
}

TEST_F(DesktopAtlas, ColourKeyIsTheBackgroundAsTheDisplayDepthHoldsIt)
{
    struct Case
    {
        int bpp;
        float key[4]; // blue, green, red, fourth byte
    };
    // At 16 bits red 58 keeps 5 bits and comes back as 57; green 110 keeps 6 and comes back as 109.
    const Case cases[] = {{32, {165, 110, 58, 0}}, {24, {165, 110, 58, 0}}, {16, {165, 109, 57, 0}}};
    for (const Case& c : cases)
    {
        zmvoDesktop desktop;
        COLORREF colour = RGB(58, 110, 165);
        EXPECT_EQ(desktop.DetermineTransparentColor(c.bpp, &colour), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(desktop.GetTransparentColor()[i], c.key[i]) << c.bpp << " byte " << i;

        // An icon composed over that key shows exactly the key where it is transparent.
        using namespace platform::win32::icons;
        IconPicture picture;
        picture.size = icon_size();
        picture.argb.assign(size_t(picture.size) * picture.size, 0);
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
                picture.argb[size_t(y) * picture.size + x] = 0xFFC04020;
        HICON icon = create_icon(picture);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        HBITMAP composed = desktop.ComposeIconBitmap(&info);
        ASSERT_NE(composed, nullptr);
        uint32_t key = uint32_t(c.key[2]) << 16 | uint32_t(c.key[1]) << 8 | uint32_t(c.key[0]);
        EXPECT_EQ(pixel(composed, 0, 0), key) << c.bpp;
        EXPECT_EQ(pixel(composed, 31, 31), key) << c.bpp;
        EXPECT_EQ(pixel(composed, 8, 8), 0x00C04020u) << c.bpp;
        EXPECT_EQ(pixel(composed, 23, 23), 0x00C04020u) << c.bpp;
        DeleteObject(composed);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST_F(DesktopAtlas, TooTallTitlesAreCutAtTheirLastBlankUntilTheyFit)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf{};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    RECT probe{0, 0, 1000, 0};
    const int line = DrawTextA(dc, "X", 1, &probe, DT_CALCRECT);
    const int width = 75;
    RECT cell{0, 0, width - 1, 2 * line - 1}; // room for one full line: two would need 2 * line
    struct Case
    {
        const char* title;
        bool shortened;
    };
    const Case cases[] = {{"Notes", false},
                          {"alpha beta gamma delta epsilon zeta eta theta", true},
                          {"Unbreakablewordthatgoesonandonandonforever", false}};
    for (const Case& c : cases)
    {
        DesktopItem item{};
        std::strcpy(item.title, c.title);
        char text[256];
        std::strcpy(text, item.title);
        TruncateTitleIfHeightExtends(&item, dc, text, &cell);
        EXPECT_STREQ(item.title, c.title); // only the drawn copy changes
        EXPECT_EQ(std::strcmp(text, c.title) != 0, c.shortened) << c.title << " -> " << text;
        if (c.shortened)
        {
            std::string s = text;
            EXPECT_EQ(s.substr(s.size() - 3), "...") << s;
            EXPECT_LE(item.titleHeight, cell.bottom - cell.top) << s;
        }
        // The kept size is the size of the text as drawn in the cell.
        RECT m = cell;
        DrawTextA(dc, text, int(std::strlen(text)), &m,
                  DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_END_ELLIPSIS);
        EXPECT_EQ(item.titleWidth, m.right - m.left) << c.title;
        EXPECT_EQ(item.titleHeight, m.bottom - m.top) << c.title;
    }
    // A cell lower than one line: cut at each last blank, three more characters dropped each time, until no
    // blank is left; the size is that of the last measure.
    DesktopItem item{};
    char text[256] = "one two three four";
    RECT low{0, 0, 200, line - 1};
    std::strcpy(item.title, text);
    TruncateTitleIfHeightExtends(&item, dc, text, &low);
    // "one two th...", then "one ...", then "..." with no blank left.
    EXPECT_STREQ(text, "...");
    EXPECT_EQ(item.titleHeight, line);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST_F(DesktopAtlas, TitlesAreWhiteOnTheKeyFromTheTopOfTheirCell)
{
    zmvoDesktop desktop;
    COLORREF colour = RGB(58, 110, 165);
    desktop.DetermineTransparentColor(32, &colour);
    DesktopItem item{};
    item.rect = {0, 0, 75, 32 + 40};
    std::strcpy(item.title, "Read me");
    desktop.GetItems() = {item};
    desktop.ComputeTitleCellSize();
    HBITMAP title = desktop.DrawTitleBitmap(&desktop.GetItems()[0]);
    ASSERT_NE(title, nullptr);
    const DesktopItem& drawn = desktop.GetItems()[0];
    EXPECT_GT(drawn.titleWidth, 0);
    EXPECT_LT(drawn.titleWidth, 75);
    const int w = desktop.GetTitleCellWidth(), h = desktop.GetTitleCellHeight();
    const uint32_t key = 0x003A6EA5;
    // The ink is the key blended towards white by the glyphs' coverage, and white itself where they cover a pixel
    // whole; how many pixels that is depends on the face and size the desktop's font settings give.
    int white = 0, strong = 0, off_blend = 0, top_ink = h, left_ink = w, right_ink = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t p = dib_pixel(title, x, y);
            ASSERT_EQ(p >> 24, 0u);
            if (p == 0x00FFFFFF)
                ++white;
            if (p != key)
            {
                const int weight = zmvo_test::blend_weight(zmvo_test::rgb_of(p), {58, 110, 165}, {255, 255, 255});
                off_blend += weight < 0;
                strong += weight >= 128;
                top_ink = std::min(top_ink, y);
                left_ink = std::min(left_ink, x);
                right_ink = std::max(right_ink, x);
            }
        }
    EXPECT_EQ(off_blend, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(strong, 10);
    EXPECT_LT(top_ink, drawn.titleHeight / 2);                     // drawn from the top of the cell, upright
    EXPECT_NEAR((left_ink + right_ink) / 2.0, (w - 1) / 2.0, 3.0); // centred
    EXPECT_EQ(dib_pixel(title, 0, h - 1), key);
    DeleteObject(title);
}

TEST_F(DesktopAtlas, ItemsAreFoundByTheirIdentifier)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto desktop = std::make_unique<zmvoDesktop>();
    DesktopItem a{}, b{};
    a.ID = 0;
    a.x = 5.0f;
    b.ID = 1;
    b.x = 7.0f;
    desktop->GetItems() = {a, b};
    EXPECT_FLOAT_EQ(desktop->getDesktopItemInitalPositionByID(1)->x, 7.0f);
    EXPECT_EQ(desktop->getDesktopItemInitalPositionByID(0), &desktop->GetItems()[0]);
    EXPECT_EXIT(desktop->getDesktopItemInitalPositionByID(9), ::testing::ExitedWithCode(255), "");
}
