// Icons: the shared stock icon, destruction, handle values, pictures from the icon theme.
#include "win32/shell/icon_table.h"
#include "win32/shell/icon_theme.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace platform::win32::icons;

namespace
{
// Checks the icon table through the Win32 calls and through create_icon() and read_icon(). A
// picture is a square of 32-bit ARGB pixels, size x size of them in one row-by-row array.
// create_icon() turns it into a handle, read_icon() gives the pixels back at the system's icon
// size, and DestroyIcon() ends a created icon but leaves the shared stock icon usable.
IconPicture solid_picture(int size, uint32_t argb)
{
    IconPicture p;
    p.size = size;
    p.argb.assign(size_t(size) * size, argb);
    return p;
}

int opaque_pixels(const IconPicture& p)
{
    int n = 0;
    // The shift leaves only alpha, so 0xFF102030 gives 0xFF; the comparison then adds 1 or 0.
    for (uint32_t px : p.argb)
        n += (px >> 24) >= kOpaqueAlpha;
    return n;
}
} // namespace

TEST(Icons, StockApplicationIconIsSharedAndSurvivesDestroyIcon)
{
    HICON first = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(first, nullptr);
    // A marker value, to show that a successful call leaves the last error alone.
    SetLastError(0xDEADBEEF);
    EXPECT_TRUE(DestroyIcon(first));
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), first);
    IconPicture picture;
    ASSERT_TRUE(read_icon(first, &picture));
    EXPECT_EQ(picture.size, icon_size());
    // A real picture: some opaque pixels and some transparent ones around them.
    int opaque = opaque_pixels(picture);
    EXPECT_GT(opaque, 0);
    EXPECT_LT(opaque, picture.size * picture.size);
}

TEST(Icons, UnknownResourceNameFails)
{
    SetLastError(0);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Icons, DestroyedIconIsGoneAndItsHandleNeverComesBack)
{
    HICON a = create_icon(solid_picture(icon_size(), 0xFF102030));
    ASSERT_NE(a, nullptr);
    SetLastError(0xDEADBEEF);
    EXPECT_TRUE(DestroyIcon(a));
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
    SetLastError(0);
    EXPECT_FALSE(DestroyIcon(a));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
    IconPicture picture;
    EXPECT_FALSE(read_icon(a, &picture));
    // The same picture again, right after the first icon was freed, when a table that recycled
    // values could hand out the old one.
    HICON b = create_icon(solid_picture(icon_size(), 0xFF102030));
    EXPECT_NE(b, a);
    EXPECT_LT(reinterpret_cast<uintptr_t>(b), uintptr_t(1) << 31);
    EXPECT_TRUE(DestroyIcon(b));
}

TEST(Icons, MadeUpHandlesAreRefused)
{
    for (uintptr_t value : {uintptr_t(0), uintptr_t(1), uintptr_t(0x30000000), uintptr_t(0x7FFFFFFF)})
    {
        SetLastError(0);
        EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(value))) << value;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
    }
}

TEST(Icons, PicturesOfAnotherSizeAreScaledToTheIconSize)
{
    IconPicture big = solid_picture(2 * icon_size(), 0xFFFF0000);
    big.argb[0] = 0; // top-left pixel transparent
    HICON icon = create_icon(big);
    ASSERT_NE(icon, nullptr);
    IconPicture read;
    ASSERT_TRUE(read_icon(icon, &read));
    EXPECT_EQ(read.size, icon_size());
    // Halving maps a 2 x 2 block to each pixel. Averaging would leave the corner about three
    // quarters opaque; a fully transparent result means the corner pixel itself was taken.
    EXPECT_EQ(read.argb[0], 0u);
    EXPECT_EQ(read.argb[1], 0xFFFF0000u);
    DestroyIcon(icon);
}

TEST(Icons, ThemeIconsLoadAtTheWantedSize)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    // The last name is a path that climbs out of a folder, and it must not be found as an icon.
    const Case cases[] = {{"computer", true},
                          {"user-trash", true},
                          {"folder", true},
                          {"no-such-icon-anywhere", false},
                          {"../etc/passwd", false}};
    for (const Case& c : cases)
    {
        IconPicture picture;
        EXPECT_EQ(load_theme_icon(c.name, 32, &picture), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(picture.size, 32);
            // More than 32 * 32 / 8 = 128 opaque pixels, so a blank or nearly blank picture does
            // not pass.
            EXPECT_GT(opaque_pixels(picture), 32 * 32 / 8) << c.name;
        }
    }
}
