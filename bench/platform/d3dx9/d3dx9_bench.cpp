// What the texture loaders and the font spend on the CPU: a screen-sized JPEG wallpaper decoded, keyed, stretched
// to its power-of-two texture and given its mip chain; the frame-time text laid out and rasterised.
#include "d3dx9/image/image.h"
#include "d3dx9/text_raster.h"
#include "d3dx9/texture_pixels.h"

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace
{

using namespace platform::d3dx9;

std::vector<uint8_t> wallpaper_jpeg(uint32_t w, uint32_t h)
{
    image::Image picture;
    picture.width = w;
    picture.height = h;
    picture.argb.resize(size_t(w) * h);
    std::srand(1);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            picture.at(x, y) =
                0xFF000000u | ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | uint32_t(std::rand() & 0x3F);
    std::vector<uint8_t> file;
    std::string error;
    image::encode_jpeg(picture, 90, file, error);
    return file;
}

void BM_WallpaperTexturePreparation(benchmark::State& state)
{
    const uint32_t w = uint32_t(state.range(0)), h = w * 3 / 4;
    const std::vector<uint8_t> file = wallpaper_jpeg(w, h);
    for (auto _ : state)
    {
        image::Image picture;
        std::string error;
        image::decode_image(file.data(), file.size(), picture, error);
        apply_colour_key(picture, 0xFF000000u);
        const uint32_t tw = resolve_side(kSizeDefault, w), th = resolve_side(kSizeDefault, h);
        const image::Image level0 = resample(picture, tw, th, Filter::Area);
        const auto chain = build_mip_chain(level0, resolve_levels(kSizeDefault, tw, th), Filter::Area);
        benchmark::DoNotOptimize(chain.back().argb.data());
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " JPEG");
}
BENCHMARK(BM_WallpaperTexturePreparation)->Arg(800)->Arg(1024)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_FrameTimeText(benchmark::State& state)
{
    FontRequest request;
    request.face = "Tahoma";
    request.height = -9;
    request.weight = 100;
    auto raster = open_text_raster(request);
    int frame = 0;
    for (auto _ : state)
    {
        // A different number each time, as the frame time changes.
        const TextBitmap bitmap =
            raster->render("Refresh rate = " + std::to_string(10 + frame++ % 90) + " ms", TextAlign::Left, 0);
        benchmark::DoNotOptimize(bitmap.coverage.data());
    }
}
BENCHMARK(BM_FrameTimeText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
