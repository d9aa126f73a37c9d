// Memory DCs, bitmaps and blits, read back as pixels of a DIB section.
#include "gdi_support.h"
#include "win32/shell/icon_table.h"

// Draws into bitmaps through memory DCs and checks the outcome as exact pixel values, object
// descriptions and error codes. The pixel tests fill with a solid brush through PatBlt, copy into
// a DibCanvas with BitBlt or StretchBlt and read the result with pixel(), because a bitmap from
// CreateBitmap offers no pointer to its bits. SelectObject returns the object it replaces; the
// tests keep that and select it back before deleting a brush or bitmap, since a selected object
// refuses deletion. The last test checks that rule itself.
TEST(Gdi, PatBltFillsEveryDepthWithTheFourthByteZero)
{
    const COLORREF colour = RGB(58, 110, 165);
    struct Case
    {
        int bpp;
        // Laid out as DibCanvas::pixel returns it, red above green above blue, the reverse of
        // COLORREF. At 16 bits red 58 keeps 58 >> 3 = 7 and widens to 7 << 3 | 7 >> 2 = 57 (0x39);
        // green 110 keeps 27 and widens to 109 (0x6D); blue 165 keeps 20 and returns to 165.
        uint32_t expected;
    };
    // 16 bits keep 5-6-5 bits, widened again by bit replication.
    const Case cases[] = {{32, 0x003A6EA5}, {24, 0x003A6EA5}, {16, 0x00396DA5}};
    for (const Case& c : cases)
    {
        HBITMAP ddb = CreateBitmap(8, 8, 1, UINT(c.bpp), nullptr);
        ASSERT_NE(ddb, nullptr) << c.bpp;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ddb);
        HBRUSH brush = CreateSolidBrush(colour | 0xFF000000); // the high byte is ignored
        HGDIOBJ old_brush = SelectObject(dc, brush);
        EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 8, PATCOPY));
        SelectObject(dc, old_brush);
        DeleteObject(brush);
        DibCanvas dib(8, 8);
        // White differs from the expected colours, so a BitBlt that copies nothing cannot pass.
        dib.fill(RGB(255, 255, 255));
        EXPECT_TRUE(BitBlt(dib.dc(), 0, 0, 8, 8, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(dib.pixel(0, 0), c.expected) << c.bpp;
        EXPECT_EQ(dib.pixel(7, 7), c.expected) << c.bpp;
        // A round trip through the 16-bit format is stable.
        HBRUSH again = CreateSolidBrush(RGB((c.expected >> 16) & 0xFF, (c.expected >> 8) & 0xFF, c.expected & 0xFF));
        // This brush already has a colour the format can hold, so a second narrowing must lose
        // nothing: 57 >> 3 is 7 again, which widens to 57.
        old_brush = SelectObject(dc, again);
        PatBlt(dc, 0, 0, 8, 8, PATCOPY);
        SelectObject(dc, old_brush);
        DeleteObject(again);
        BitBlt(dib.dc(), 0, 0, 8, 8, dc, 0, 0, SRCCOPY);
        EXPECT_EQ(dib.pixel(3, 3), c.expected) << c.bpp;
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(ddb));
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(Gdi, MaskThenColourOverTheKeyGivesKeyOrIconPixelsExactly)
{
    using namespace platform::win32::icons;
    const int s = icon_size();
    IconPicture picture;
    picture.size = s;
    picture.argb.assign(size_t(s) * s, 0);
    picture.argb[0] = 0xC8FF8000;                 // alpha 200: opaque
    // Same colour as the pixel before it, so alpha alone decides which of the two shows.
    picture.argb[1] = 0x64FF8000;                 // alpha 100: transparent
    // Black adds nothing in the OR step, just like a transparent pixel, so only the mask can tell
    // the two apart.
    picture.argb[size_t(s) * s - 1] = 0xFF000000; // opaque black
    HICON icon = create_icon(picture);
    // GetIconInfo hands out bitmaps that the caller owns, which is why both are deleted below
    // apart from the icon.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, DWORD(s / 2));
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(info.hbmColor, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, s);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);

    const COLORREF key = RGB(58, 110, 165);
    HBITMAP work = CreateBitmap(s, s, 1, 32, nullptr);
    HDC work_dc = CreateCompatibleDC(nullptr), mask_dc = CreateCompatibleDC(nullptr),
        colour_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old_work = SelectObject(work_dc, work);
    HGDIOBJ old_mask = SelectObject(mask_dc, info.hbmMask);
    HGDIOBJ old_colour = SelectObject(colour_dc, info.hbmColor);
    HBRUSH brush = CreateSolidBrush(key);
    HGDIOBJ old_brush = SelectObject(work_dc, brush);
    PatBlt(work_dc, 0, 0, s, s, PATCOPY);
    SelectObject(work_dc, old_brush);
    DeleteObject(brush);
    // The mask is black where the icon is opaque and white elsewhere, so the AND clears the opaque
    // pixels and keeps the key in the others. The OR then adds the colours, which must be 0
    // wherever the icon is transparent. Pixel 0 becomes key & 0 | FF8000 = FF8000, pixel 1 becomes
    // key & FFFFFF | 0 = key. In the opposite order the AND would wipe out the icon.
    EXPECT_TRUE(BitBlt(work_dc, 0, 0, s, s, mask_dc, 0, 0, SRCAND));
    EXPECT_TRUE(BitBlt(work_dc, 0, 0, s, s, colour_dc, 0, 0, SRCPAINT));
    DibCanvas dib(s, s);
    BitBlt(dib.dc(), 0, 0, s, s, work_dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dib.pixel(0, 0), 0x00FF8000u);
    EXPECT_EQ(dib.pixel(1, 0), pixel_of(key));
    EXPECT_EQ(dib.pixel(5, 5), pixel_of(key));
    EXPECT_EQ(dib.pixel(s - 1, s - 1), 0u);
    SelectObject(work_dc, old_work);
    SelectObject(mask_dc, old_mask);
    SelectObject(colour_dc, old_colour);
    DeleteDC(work_dc);
    DeleteDC(mask_dc);
    DeleteDC(colour_dc);
    EXPECT_TRUE(DeleteObject(work));
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DestroyIcon(icon));
    SetLastError(0);
    // The handle is stale after DestroyIcon and must be reported as such.
    EXPECT_FALSE(GetIconInfo(icon, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
}

TEST(Gdi, BlitsWithNegativeOffsetsAreClipped)
{
    DibCanvas big(40, 40);
    big.fill(RGB(0, 0, 0));
    // A marker at (4, 4) of the source lands on (0, 0) of the destination.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(big.dc(), red);
    PatBlt(big.dc(), 4, 4, 1, 1, PATCOPY);
    SelectObject(big.dc(), old);
    DeleteObject(red);
    DibCanvas small(32, 32);
    small.fill(RGB(0, 0, 255));
    // Source pixel (x, y) lands on (x - 4, y - 4). The copy would span -4 to 35 on both axes and
    // is cut to 0 to 31, so the last pixel comes from (35, 35), which is black.
    EXPECT_TRUE(BitBlt(small.dc(), -4, -4, 40, 40, big.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(small.pixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(small.pixel(31, 31), 0u);
    // Entirely outside: TRUE, nothing changes.
    small.fill(RGB(0, 0, 255));
    EXPECT_TRUE(BitBlt(small.dc(), 100, 100, 10, 10, big.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(small.pixel(0, 0), 0x000000FFu);
    SetLastError(0);
    // The rectangle lies inside the destination, so the failure can come only from the source
    // handle.
    EXPECT_FALSE(BitBlt(small.dc(), 0, 0, 1, 1, reinterpret_cast<HDC>(0x40000000), 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Gdi, MirroredStretchIntoABottomUpDibPutsTheTopRowFirstInMemory)
{
    const int w = 5, h = 7;
    DibCanvas picture(w, h);
    // Row y of the picture gets the colour y + 1 in blue, so every row is told apart.
    for (int y = 0; y < h; ++y)
    {
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, y + 1));
        HGDIOBJ old = SelectObject(picture.dc(), brush);
        PatBlt(picture.dc(), 0, y, w, 1, PATCOPY);
        SelectObject(picture.dc(), old);
        DeleteObject(brush);
    }
    DibCanvas target(w, h);
    // A negative height runs upwards from row h - 1 = 6 to row 0, so picture row 0 lands on the
    // bottom row of the target. A bottom-up DIB stores that row first.
    EXPECT_TRUE(StretchBlt(target.dc(), 0, h - 1, w, -h, picture.dc(), 0, 0, w, h, SRCCOPY));
    for (int row = 0; row < h; ++row)
    {
        // Rows of 32-bit pixels need no padding, so the stride is exactly w * 4 bytes.
        const uint8_t* memory_row = target.bits() + size_t(row) * w * 4;
        EXPECT_EQ(memory_row[0], row + 1) << "memory row " << row; // memory row k holds picture row k
        EXPECT_EQ(memory_row[(w - 1) * 4], row + 1) << "memory row " << row;
    }
    // Scaling picks the nearest source pixel.
    DibCanvas doubled(2 * w, 2 * h);
    EXPECT_TRUE(StretchBlt(doubled.dc(), 0, 0, 2 * w, 2 * h, picture.dc(), 0, 0, w, h, SRCCOPY));
    // Row 3 of the doubled picture maps to source row 3 / 2 = 1, whose blue is 2.
    EXPECT_EQ(doubled.pixel(0, 3) & 0xFF, 2u);
}

TEST(Gdi, ObjectsDescribeThemselvesAndRefuseMisuse)
{
    HBITMAP ddb = CreateBitmap(5, 3, 1, 24, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(ddb, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    // Rows are padded to an even number of bytes: 5 pixels of 3 bytes take 15, so at least 16 are
    // needed.
    EXPECT_EQ(bm.bmWidthBytes % 2, 0);
    EXPECT_GE(bm.bmWidthBytes, 15);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBits, nullptr);
    DibCanvas dib(5, 3);
    ASSERT_EQ(GetObjectA(dib.bitmap(), sizeof bm, &bm), int(sizeof bm));
    // Here a row is 5 * 4 = 20 bytes, and unlike the bitmap above a DIB section reports where its
    // bits are.
    EXPECT_EQ(bm.bmWidthBytes, 20);
    EXPECT_EQ(bm.bmBits, dib.bits());

    // A bitmap lives in one DC at a time and cannot be deleted while selected.
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(a, ddb);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(b, ddb), nullptr);
    EXPECT_FALSE(DeleteObject(ddb));
    EXPECT_EQ(SelectObject(a, old), ddb);
    EXPECT_TRUE(DeleteObject(ddb));
    // The first deletion ended the handle, so a second one fails.
    EXPECT_FALSE(DeleteObject(ddb));
    // Brushes and fonts cannot be deleted while selected either.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old_brush = SelectObject(a, brush);
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(a, old_brush);
    EXPECT_TRUE(DeleteObject(brush));
    // A fresh DC makes monochrome compatible bitmaps, as on Windows.
    HBITMAP mono = CreateCompatibleBitmap(a, 4, 4);
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    // A null DC stands for the screen and gives 32 bits, where the fresh memory DC gave 1.
    HBITMAP screen = CreateCompatibleBitmap(nullptr, 4, 4);
    ASSERT_EQ(GetObjectA(screen, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(screen);
    struct Bad
    {
        int w, h, bpp;
    };
    // A zero width, a negative height and a depth of 8 bits are each refused with the same error.
    for (Bad bad : {Bad{0, 4, 32}, Bad{4, -1, 32}, Bad{4, 4, 8}})
    {
        SetLastError(0);
        EXPECT_EQ(CreateBitmap(bad.w, bad.h, 1, UINT(bad.bpp), nullptr), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // The setters return the previous value, which shows the defaults of a new DC: opaque
    // background mode and black text.
    EXPECT_EQ(SetBkMode(a, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(a, RGB(255, 255, 255)), 0u);
    EXPECT_EQ(SetTextColor(reinterpret_cast<HDC>(0x1234), 0), CLR_INVALID);
    SetLastError(0xDEADBEEF);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu) << "a successful delete leaves the last error alone";
    EXPECT_FALSE(DeleteDC(b));
}
