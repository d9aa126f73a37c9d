// Shell file information and icon extraction over fixture files and the installed icon themes.
#include "support/temp_folder.h"
#include "win32/shell/icon_table.h"

#include <cstring>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <windows.h>

using namespace platform::win32::icons;

namespace
{

int opaque_pixels(HICON icon)
{
    IconPicture picture;
    if (!read_icon(icon, &picture))
        return -1;
    int n = 0;
    for (uint32_t px : picture.argb)
        n += (px >> 24) >= kOpaqueAlpha;
    return n;
}

std::string win(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

} // namespace

TEST(Shell, DisplayNamesAndIconsOfDesktopEntries)
{
    zmvo_test::TempFolder desktop;
    desktop.write("notes.txt", "hello");
    desktop.write("Editor.desktop", "[Desktop Entry]\nType=Application\nName=Text Editor\nName[xx]=Other\n"
                                    "Icon=accessories-text-editor\nExec=true\n");
    desktop.write("broken.desktop", "not a key file at all");
    desktop.folder("Projects");
    struct Case
    {
        std::string entry;
        std::string display_name;
    };
    const Case cases[] = {{"notes.txt", "notes.txt"},
                          {"Editor.desktop", "Text Editor"},
                          {"broken.desktop", "broken.desktop"},
                          {"Projects", "Projects"},
                          {"Projects\\..\\notes.txt", "notes.txt"}};
    for (const Case& c : cases)
    {
        SHFILEINFOA info;
        std::memset(&info, 0, sizeof info);
        std::string path = win(desktop.path()) + "\\" + c.entry;
        EXPECT_NE(SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_DISPLAYNAME), 0u) << c.entry;
        EXPECT_EQ(std::string(info.szDisplayName), c.display_name) << c.entry;
        ASSERT_NE(info.hIcon, nullptr) << c.entry;
        EXPECT_GT(opaque_pixels(info.hIcon), 0) << c.entry;
        EXPECT_TRUE(DestroyIcon(info.hIcon));
    }
    // ".." of a desktop folder is its parent, named as the parent is.
    SHFILEINFOA info{};
    std::string parent = win(desktop.path()) + "\\Projects\\..";
    ASSERT_NE(SHGetFileInfoA(parent.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
    EXPECT_EQ(std::string(info.szDisplayName), desktop.path().substr(desktop.path().rfind('/') + 1));
    EXPECT_EQ(info.hIcon, nullptr);
}

TEST(Shell, MissingPathsGiveNothingAndOnlyTheGivenSizeIsWritten)
{
    zmvo_test::TempFolder desktop;
    SHFILEINFOA info{};
    EXPECT_EQ(SHGetFileInfoA((desktop.path() + "\\missing").c_str(), 0, &info, sizeof info, 0x300), 0u);
    std::string file = desktop.write("a.txt", "x");
    unsigned char buffer[sizeof(SHFILEINFOA) + 16];
    std::memset(buffer, 0xAB, sizeof buffer);
    const UINT old_size = 352; // the 32-bit structure's size, as older code passes it
    EXPECT_NE(SHGetFileInfoA(file.c_str(), 0, reinterpret_cast<SHFILEINFOA*>(buffer), old_size, SHGFI_DISPLAYNAME), 0u);
    for (size_t i = old_size; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xAB) << i;
    EXPECT_STREQ(reinterpret_cast<SHFILEINFOA*>(buffer)->szDisplayName, "a.txt");
}

TEST(Shell, ExtractIconExTakesThemeNamesAndImageFiles)
{
    zmvo_test::TempFolder folder;
    std::string png = folder.path() + "/picture.png";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
    gdk_pixbuf_fill(pixbuf, 0xFF0000FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    struct Case
    {
        std::string file;
        int index;
        UINT result;
    };
    const Case cases[] = {{"computer", 0, 1},
                          {"user-trash", -5, 1}, // a theme name ignores the index
                          {win(png), 0, 1},
                          {win(png), 1, 0},
                          {"%SystemRoot%\\system32\\shell32.dll", 15, 0},
                          {"C:\\Windows\\explorer.exe", 0, 0},
                          {"no-such-theme-icon", 0, 0}};
    for (const Case& c : cases)
    {
        HICON large = nullptr;
        EXPECT_EQ(ExtractIconExA(c.file.c_str(), c.index, &large, nullptr, 1), c.result) << c.file;
        if (c.result)
        {
            EXPECT_GT(opaque_pixels(large), icon_size() * icon_size() / 8) << c.file;
            DestroyIcon(large);
        }
        else
            EXPECT_EQ(large, nullptr) << c.file;
    }
    HICON red = nullptr;
    ExtractIconExA(png.c_str(), 0, &red, nullptr, 1);
    IconPicture picture;
    ASSERT_TRUE(read_icon(red, &picture));
    EXPECT_EQ(picture.argb[0], 0xFFFF0000u);
}

TEST(Shell, ComInitialisationBalancesPerThread)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
}
