// Shell file information and icon extraction over fixture files and the installed icon themes.
#include "support/fifo_watchdog.h"
#include "support/memory_peak.h"
#include "support/temp_folder.h"
#include "win32/shell/icon_table.h"

#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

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

uint32_t crc32_of(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string big_endian(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string png_chunk(const std::string& type, const std::string& data)
{
    return big_endian(uint32_t(data.size())) + type + data + big_endian(crc32_of(type + data));
}

// A PNG of a few dozen bytes whose header claims width x height RGBA pixels: valid signature, header and
// checksums, and hardly any picture data.
std::string png_claiming(uint32_t width, uint32_t height)
{
    std::string header = big_endian(width) + big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // A stored (uncompressed) zlib block of one filter byte and one pixel.
    const std::string idat("\x78\x01\x01\x05\x00\xfa\xff\x00\xff\x00\x00\xff\x06\x02\x01\xff", 16);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", idat) +
           png_chunk("IEND", "");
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

// FIFOs on the desktop, as a launcher and as a launcher's picture: described without being opened, so that the
// desktop never waits for a writer; a launcher whose picture is a FIFO takes its fall-back icon.
TEST(Shell, FifosAreDescribedWithoutBeingOpened)
{
    zmvo_test::TempFolder desktop;
    const std::string launcher_fifo = desktop.file("x.desktop");
    const std::string picture_fifo = desktop.file("picture.png");
    ASSERT_TRUE(zmvo_test::make_fifo(launcher_fifo));
    ASSERT_TRUE(zmvo_test::make_fifo(picture_fifo));
    desktop.write("pictured.desktop",
                  "[Desktop Entry]\nType=Application\nName=Pictured\nIcon=" + picture_fifo + "\nExec=true\n");
    zmvo_test::FifoWatchdog launcher_watch(launcher_fifo, 10000), picture_watch(picture_fifo, 10000);
    struct Case
    {
        std::string path;
        std::string display_name;
    };
    const Case cases[] = {{win(launcher_fifo), "x.desktop"}, {win(desktop.file("pictured.desktop")), "Pictured"}};
    for (const Case& c : cases)
    {
        SHFILEINFOA info{};
        EXPECT_NE(SHGetFileInfoA(c.path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_DISPLAYNAME), 0u);
        EXPECT_EQ(std::string(info.szDisplayName), c.display_name);
        EXPECT_NE(info.hIcon, nullptr) << c.path;
        DestroyIcon(info.hIcon);
    }
    HICON large = nullptr;
    EXPECT_EQ(ExtractIconExA(picture_fifo.c_str(), 0, &large, nullptr, 1), 0u);
    EXPECT_EQ(large, nullptr);
    EXPECT_FALSE(launcher_watch.fired()) << "the launcher FIFO was opened and waited on";
    EXPECT_FALSE(picture_watch.fired()) << "the picture FIFO was opened and waited on";
}

// Icons are decoded for the size they are drawn at. A picture whose header claims 30000 x 30000 pixels (3.6 GB
// decoded) is refused from its header, before anything is allocated, and a launcher naming it takes its
// fall-back icon; a real picture larger than the icon still comes, at the icon's size.
TEST(Shell, IconPicturesClaimingAbsurdSizesAreRefusedFromTheirHeader)
{
    zmvo_test::TempFolder folder;
    const std::string absurd = folder.write("absurd.png", png_claiming(30000, 30000));
    const std::string wide = folder.write("wide.png", png_claiming(65536, 300)); // 19.7 million pixels
    const std::string launcher = folder.write(
        "absurd.desktop", "[Desktop Entry]\nType=Application\nName=Absurd\nIcon=" + absurd + "\nExec=true\n");
    std::string large_png = folder.path() + "/large.png";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1024, 512);
    gdk_pixbuf_fill(pixbuf, 0x00FF00FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, large_png.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);

    zmvo_test::ResidentPeak peak;
    for (const std::string& file : {absurd, wide})
    {
        HICON large = nullptr;
        EXPECT_EQ(ExtractIconExA(file.c_str(), 0, &large, nullptr, 1), 0u) << file;
        EXPECT_EQ(large, nullptr);
    }
    SHFILEINFOA info{};
    ASSERT_NE(SHGetFileInfoA(launcher.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_DISPLAYNAME), 0u);
    EXPECT_STREQ(info.szDisplayName, "Absurd");
    EXPECT_NE(info.hIcon, nullptr); // the launchers' generic icon
    DestroyIcon(info.hIcon);
    if (peak.usable())
    {
        EXPECT_LT(peak.growth(), size_t(200) << 20) << "refusing the pictures took memory";
    }

    HICON green = nullptr;
    ASSERT_EQ(ExtractIconExA(large_png.c_str(), 0, &green, nullptr, 1), 1u);
    IconPicture picture;
    ASSERT_TRUE(read_icon(green, &picture));
    EXPECT_EQ(picture.size, icon_size());
    // 2:1, centred: the middle row is the picture's, the top row transparent.
    const int s = picture.size;
    EXPECT_EQ(picture.argb[size_t(s / 2) * s + s / 2], 0xFF00FF00u);
    EXPECT_EQ(picture.argb[0] >> 24, 0u);
    DestroyIcon(green);
}
