// The background colour and the wallpaper settings the desktop's constructor reads, as one table of registry
// fixtures.
#include "d3dx9/image/image.h"
#include "desktop/zmvoDesktop.h"
#include "support/fifo_watchdog.h"
#include "support/fixture_desktop.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace
{

using zmvo_test::bmp_header;

// Runs tables of registry settings through zmvoDesktop and compares what it holds afterwards with
// the row's expected values. Each row of the two wallpaper tests writes its keys with use_registry
// first and then builds a new desktop, because the constructor does the reading; the getters show
// the result. GetDesktopWallpaper is then called once more, since its return value cannot be seen
// through the constructor. The pictures are real files written into the fixture's folder before
// the loops start. The last test needs just one desktop and calls GetDesktopIconDirectory on it
// for each value.
class DesktopSources : public zmvo_test::DesktopTest
{
};

} // namespace

TEST_F(DesktopSources, BackgroundColourAndWallpaperSettings)
{
    // Rows without a usable picture size, and the stretched row, expect the screen's size instead.
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    std::string centred = files_.write("centred.bmp", bmp_header(800, 600));
    // A negative height marks a bitmap stored top row first; the row using this file expects the
    // magnitude, 480.
    std::string top_down = files_.write("top-down.bmp", bmp_header(640, -480));
    // A bitmap's width starts at byte 18 and its height at byte 22, so 20 bytes hold neither in
    // full.
    std::string truncated = files_.write("short.bmp", bmp_header(800, 600).substr(0, 20));
    struct Case
    {
        const char* name;
        std::string colours; // the "Control Panel\Colors" key's lines
        std::string desktop; // the "Control Panel\Desktop" key's lines
        D3DCOLOR colour;
        // Red, green, blue and 255, as the constructor leaves them. A colour that cannot be read
        // leaves all four at 0.
        float floats[4];
        // What the repeated GetDesktopWallpaper call returns. It is 0 for a missing picture or
        // tile setting, but 1 for a header too short to give a size.
        int wallpaper_result;
        WallPaperInfo expected;
    };
    // Zeroing the struct first also ends strBitmap, because strncpy copies at most one byte less
    // than the buffer and adds no terminator to a path that fills it.
    auto info = [](const std::string& path, int w, int h, unsigned short style, int tiled, int none) {
        WallPaperInfo wp;
        std::memset(&wp, 0, sizeof wp);
        std::strncpy(wp.strBitmap, path.c_str(), sizeof wp.strBitmap - 1);
        wp.width = w;
        wp.height = h;
        wp.style = style;
        wp.tiled = tiled;
        wp.noBitmap = none;
        return wp;
    };
    const std::string no_wallpaper = "\"Wallpaper\"=\"\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"0\"\n";
    // The colour is 0xFF followed by the three numbers in hex: 58 110 165 gives 3A 6E A5. A third
    // number that is absent counts as 0, and numbers past the third are ignored. Style 2 keeps the
    // screen's size even though the picture is 800 x 600. With the tile setting missing, the style
    // stays 0 although the registry says 2, while the path read before it is kept. A tile text of
    // "x" counts as 0.
    const Case cases[] = {
        {"three numbers",
         "\"Background\"=\"58 110 165\"\n",
         no_wallpaper,
         0xFF3A6EA5,
         {58, 110, 165, 255},
         1,
         info("", screen_w, screen_h, 0, 0, 1)},
        {"runs of blanks, extra numbers",
         "\"Background\"=\"  1   2 3 4 5\"\n",
         no_wallpaper,
         0xFF010203,
         {1, 2, 3, 255},
         1,
         info("", screen_w, screen_h, 0, 0, 1)},
        {"two numbers",
         "\"Background\"=\"0 0\"\n",
         no_wallpaper,
         0xFF000000,
         {0, 0, 0, 255},
         1,
         info("", screen_w, screen_h, 0, 0, 1)},
        {"missing colour",
         "\"Background\"=-\n",
         no_wallpaper,
         0,
         {0, 0, 0, 0},
         1,
         info("", screen_w, screen_h, 0, 0, 1)},
        {"colour of another type",
         "\"Background\"=dword:00000001\n",
         no_wallpaper,
         0,
         {0, 0, 0, 0},
         1,
         info("", screen_w, screen_h, 0, 0, 1)},
        {"centred picture",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + centred + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"0\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         1,
         info(centred, 800, 600, 0, 0, 0)},
        {"top-down picture",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + top_down + "\"\n\"TileWallpaper\"=\"1\"\n\"WallpaperStyle\"=\"0\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         1,
         info(top_down, 640, 480, 0, 1, 0)},
        {"short header keeps the screen size",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + truncated + "\"\n\"TileWallpaper\"=\"x\"\n\"WallpaperStyle\"=\"0\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         1,
         info(truncated, screen_w, screen_h, 0, 0, 0)},
        {"stretched and tiled",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + centred + "\"\n\"TileWallpaper\"=\"1\"\n\"WallpaperStyle\"=\"2\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         1,
         info(centred, screen_w, screen_h, 2, 1, 0)},
        {"missing picture file",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + files_.path() +
             "\\\\missing.bmp\"\n\"TileWallpaper\"=\"0\"\n"
             "\"WallpaperStyle\"=\"0\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         0,
         info(files_.path() + "\\missing.bmp", screen_w, screen_h, 0, 0, 0)},
        {"missing tile setting",
         "\"Background\"=\"0 0 0\"\n",
         "\"Wallpaper\"=\"" + centred + "\"\n\"TileWallpaper\"=-\n\"WallpaperStyle\"=\"2\"\n",
         0xFF000000,
         {0, 0, 0, 255},
         0,
         info(centred, screen_w, screen_h, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Must come before the desktop is built, or the constructor would read the previous row's
        // settings.
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n" + c.colours +
                     "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n" + c.desktop);
        zmvoDesktop desktop; // the constructor reads both
        EXPECT_EQ(desktop.GetBackgroundColor(), c.colour) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(desktop.GetTransparentColor()[i], c.floats[i]) << c.name << " component " << i;
        const WallPaperInfo& wp = desktop.GetWallPaperInfo();
        EXPECT_STREQ(wp.strBitmap, c.expected.strBitmap) << c.name;
        EXPECT_EQ(wp.width, c.expected.width) << c.name;
        EXPECT_EQ(wp.height, c.expected.height) << c.name;
        EXPECT_EQ(wp.style, c.expected.style) << c.name;
        EXPECT_EQ(wp.tiled, c.expected.tiled) << c.name;
        EXPECT_EQ(wp.noBitmap, c.expected.noBitmap) << c.name;
        // wp is a const reference into the desktop, so the call gets a copy; only its result is
        // checked.
        WallPaperInfo again = wp;
        EXPECT_EQ(desktop.GetDesktopWallpaper(again), c.wallpaper_result) << c.name;
    }
}

// A picture of width x height in the given format, as a file's bytes.
std::string picture_file(uint32_t width, uint32_t height, platform::d3dx9::image::FileFormat format)
{
    namespace image = platform::d3dx9::image;
    image::Image picture;
    picture.width = width;
    picture.height = height;
    // The cast makes the product size_t, so it is not limited to 32 bits. The pixels are one
    // opaque colour, as only the size matters to the caller.
    picture.argb.assign(size_t(width) * height, 0xFF336699u);
    std::vector<uint8_t> bytes;
    std::string error;
    // Any format other than Png is encoded as JPEG.
    if (format == image::FileFormat::Png)
        image::encode_png(picture, bytes, error);
    else
        image::encode_jpeg(picture, 80, bytes, error);
    // Copying by iterators keeps zero bytes, which a PNG has already in its first chunk length;
    // building from a C string would stop there.
    return std::string(bytes.begin(), bytes.end());
}

// A centred wallpaper's size comes from a bitmap's header only when the file is a bitmap: a PNG or JPEG named as the
// wallpaper has its size from its own header; a height of INT32_MIN, which has no magnitude in 32 bits, and a file
// that is no picture keep the screen's size; a FIFO named as the wallpaper is not waited on.
TEST_F(DesktopSources, TheWallpapersSizeComesFromItsOwnKindOfHeader)
{
    using platform::d3dx9::image::FileFormat;
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    const std::string fifo = files_.file("pipe.bmp");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    // Set up before the first desktop exists, because the constructor itself meets the FIFO in the
    // last row.
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    struct Case
    {
        const char* name;
        std::string path;
        // Tells whether the call succeeded, not whether a size was found: text that is no picture
        // gives 1 with the screen's size, the FIFO gives 0.
        int result;
        int width, height;
    };
    // The content decides, not the extension: photo.bmp holds a PNG and still gives 123 x 45. The
    // limit lies between two neighbours: -INT32_MAX turns into 2147483647, while INT32_MIN would
    // need 2147483648. A width of INT32_MIN falls back to the screen's size for both dimensions,
    // though the height of 480 is valid.
    const Case cases[] = {
        {"bitmap", files_.write("plain.bmp", bmp_header(800, 600)), 1, 800, 600},
        {"most negative height", files_.write("min.bmp", bmp_header(640, INT32_MIN)), 1, screen_w, screen_h},
        {"most negative width", files_.write("minw.bmp", bmp_header(INT32_MIN, 480)), 1, screen_w, screen_h},
        {"largest height, top-down", files_.write("max.bmp", bmp_header(10, -INT32_MAX)), 1, 10, INT32_MAX},
        {"PNG", files_.write("photo.png", picture_file(300, 200, FileFormat::Png)), 1, 300, 200},
        {"PNG named as a bitmap", files_.write("photo.bmp", picture_file(123, 45, FileFormat::Png)), 1, 123, 45},
        {"JPEG", files_.write("photo.jpg", picture_file(320, 240, FileFormat::Jpeg)), 1, 320, 240},
        {"no picture at all", files_.write("notes.bmp", "these are notes, no picture"), 1, screen_w, screen_h},
        {"a FIFO", fifo, 0, screen_w, screen_h},
    };
    for (const Case& c : cases)
    {
        // Style 0 is needed here, since style 2 would give the screen's size whatever the header
        // says.
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" + c.path +
                     "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"0\"\n");
        zmvoDesktop desktop;
        const WallPaperInfo& wp = desktop.GetWallPaperInfo();
        EXPECT_EQ(wp.width, c.width) << c.name;
        EXPECT_EQ(wp.height, c.height) << c.name;
        // A wallpaper that is named but cannot be used still counts as set, so this stays 0 even
        // for the FIFO.
        EXPECT_EQ(wp.noBitmap, 0) << c.name;
        WallPaperInfo again = wp;
        EXPECT_EQ(desktop.GetDesktopWallpaper(again), c.result) << c.name;
    }
    EXPECT_FALSE(watchdog.fired()) << "the wallpaper's FIFO was waited on";
}

TEST_F(DesktopSources, DefaultIconTextsLongerThanTheBufferFail)
{
    // "exact" is the longest text that fits: 255 characters and the terminator fill the 256 bytes
    // of out. "long" has 300 and must fail, not arrive cut short.
    use_registry("[HKEY_CURRENT_USER\\Test]\n\"long\"=\"" + std::string(300, 'x') + "\"\n\"exact\"=\"" +
                 std::string(255, 'y') + "\"\n\"empty\"=\"\"\n\"number\"=dword:00000005\n");
    zmvoDesktop desktop;
    char out[256];
    struct Case
    {
        const char* value;
        HRESULT result;
        // Compared only for S_OK rows; the 0 in the failing rows is not used.
        size_t length;
    };
    // "number" exists but is not text, and "missing" is not in the key at all; both give the same
    // E_FAIL as a text that is too long.
    const Case cases[] = {
        {"long", E_FAIL, 0}, {"exact", S_OK, 255}, {"empty", S_OK, 0}, {"number", E_FAIL, 0}, {"missing", E_FAIL, 0}};
    for (const Case& c : cases)
    {
        // Gives each row an empty buffer, so the 255 characters left by "exact" cannot be measured
        // as the result of "empty".
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(desktop.GetDesktopIconDirectory(HKEY_CURRENT_USER, "Test", c.value, out), c.result) << c.value;
        if (c.result == S_OK)
        {
            EXPECT_EQ(std::strlen(out), c.length) << c.value;
        }
    }
}
