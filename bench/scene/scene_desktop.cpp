// The scene benchmarks' desktop and its wallpaper.
#include "scene_desktop.h"

#include "d3dx9/image/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A 1920 x 1080 photograph-like JPEG: smooth gradients and some detail, so that neither the decoder nor the texture
// path can take a short cut.
std::string wallpaper_jpeg()
{
    namespace image = platform::d3dx9::image;
    image::Image picture;
    picture.width = 1920;
    picture.height = 1080;
    picture.argb.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint32_t r = 40 + (x * 150) / picture.width, g = 70 + (y * 120) / picture.height;
            const uint32_t b = 120 + ((x / 7 + y / 5) % 64);
            picture.argb[size_t(y) * picture.width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    std::vector<uint8_t> bytes;
    std::string error;
    image::encode_jpeg(picture, 90, bytes, error);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

SceneDesktop::SceneDesktop(int items)
{
    make_desktop(size_t(items));
    const std::string wallpaper = files_.write("wallpaper.jpg", wallpaper_jpeg());
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"" +
                 wallpaper + "\"\n\"TileWallpaper\"=\"0\"\n\"WallpaperStyle\"=\"2\"\n" + desktop_folder_value());
}
