// Start-up cost of the desktop: the list view laid out from the desktop folder, the desktop object read and set up
// on a real device (wallpaper texture, icon sources, atlases, floor), for fixture desktops of 15, 200 and 2000
// launchers and for wallpapers of 1920 x 1080 and 8000 x 8000 pixels as BMP and JPEG. Run under an X server
// (scripts/xvfb.sh). "start_peak_mb" is how far the resident memory rose above its level before the starts, at its
// highest (the kernel's high-water mark, reset when the fixture is ready).
#include "d3dx9/image/image.h"
#include "desktop/zmvoDesktop.h"
#include "support/d3d9_fixture.h"
#include "support/fixture_desktop.h"
#include "support/standard_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// A "Name: value kB" line of /proc/self/status, in MB.
double status_mb(const char* name)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    double mb = 0;
    const size_t length = std::strlen(name);
    while (file && std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
        {
            mb = std::atof(line + length + 1) / 1024.0;
            break;
        }
    if (file)
        std::fclose(file);
    return mb;
}

// Sets the high-water mark back to what is resident now, and returns that.
double reset_peak_mb()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
    return status_mb("VmRSS");
}

// One start of the desktop as the program makes it: the list view built anew from the folder, the object
// constructed (colour and wallpaper settings) and set up on the device.
bool start_desktop(IDirect3DDevice9* device)
{
    platform::win32::listview::reload_desktop_model();
    auto desktop = std::make_unique<zmvoDesktop>();
    return desktop->Init(device, 10, false) == 1;
}

void BM_DesktopStart(benchmark::State& state)
{
    zmvo_test::use_standard_screen();
    zmvo_test::FixtureDesktop fixture;
    fixture.make_desktop(static_cast<size_t>(state.range(0)));
    zmvo_test::D3D9Window window;
    if (!window.open(64, 64))
    {
        state.SkipWithError("no X display or device");
        return;
    }
    const double before = reset_peak_mb();
    for (auto _ : state)
        if (!start_desktop(window.device()))
            state.SkipWithError("the desktop could not be set up");
    state.counters["items"] = static_cast<double>(state.range(0));
    state.counters["start_peak_mb"] = status_mb("VmHWM") - before;
    window.close();
}
BENCHMARK(BM_DesktopStart)->Arg(15)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A picture whose texels vary, so that a decoder cannot skip anything, encoded as BMP (0) or JPEG (1).
std::string wallpaper_file(uint32_t width, uint32_t height, int64_t format)
{
    namespace image = platform::d3dx9::image;
    image::Image picture;
    picture.width = width;
    picture.height = height;
    picture.argb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.argb[size_t(y) * width + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
    std::vector<uint8_t> bytes;
    std::string error;
    if (format == 0)
        image::encode_bmp(picture, bytes, error);
    else
        image::encode_jpeg(picture, 90, bytes, error);
    return std::string(bytes.begin(), bytes.end());
}

// A centred wallpaper (style 0, the header read at construction) on a desktop of 15 launchers.
void BM_WallpaperStart(benchmark::State& state)
{
    zmvo_test::use_standard_screen();
    zmvo_test::FixtureDesktop fixture;
    fixture.make_desktop(15);
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    zmvo_test::TempFolder pictures;
    const std::string path = pictures.write(state.range(2) == 0 ? "wallpaper.bmp" : "wallpaper.jpg",
                                            wallpaper_file(width, height, state.range(2)));
    fixture.use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                         "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                         path + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"0\"\n" +
                         fixture.desktop_folder_value());
    zmvo_test::D3D9Window window;
    if (!window.open(64, 64))
    {
        state.SkipWithError("no X display or device");
        return;
    }
    const double before = reset_peak_mb();
    for (auto _ : state)
        if (!start_desktop(window.device()))
            state.SkipWithError("the desktop could not be set up");
    state.counters["start_peak_mb"] = status_mb("VmHWM") - before;
    window.close();
}
BENCHMARK(BM_WallpaperStart)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({8000, 8000, 0})
    ->Args({8000, 8000, 1})
    ->ArgNames({"w", "h", "jpeg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
