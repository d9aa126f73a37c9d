// Fixture desktops whose icons can be told apart on screen: every icon is a 32 x 32 picture with a red top-left
// quarter, a green top-right quarter and a bottom half of its own colour, so that a screenshot shows where each
// icon lies, whether it is the right way up and whether it is mirrored.
#pragma once

#include "desktop/support/fixture_desktop.h"

#include <string>
#include <vector>

namespace world_fixture
{

struct Rgb8
{
    int r, g, b;
};

const Rgb8 kTopLeft{230, 20, 20};
const Rgb8 kTopRight{20, 210, 20};
// The bottom halves, one per icon, in turn.
const std::vector<Rgb8> kBottoms = {{20, 20, 230}, {240, 230, 20}, {230, 20, 230}, {20, 220, 230}, {250, 250, 250}};

inline Rgb8 bottom_of(size_t k)
{
    return kBottoms[k % kBottoms.size()];
}

// A binary PPM of the pattern with bottom colour `bottom`.
inline std::string icon_ppm(Rgb8 bottom)
{
    const int n = 32;
    std::string bytes = "P6\n32 32\n255\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const Rgb8 c = y >= n / 2 ? bottom : (x < n / 2 ? kTopLeft : kTopRight);
            bytes += char(c.r);
            bytes += char(c.g);
            bytes += char(c.b);
        }
    return bytes;
}

// The background colour of every fixture desktop here; no wallpaper.
const Rgb8 kBackground{58, 110, 165};

class PatternDesktop : public fixture::DesktopFixture
{
  protected:
    // n launchers "Item 000"... in the desktop folder, each with its own pattern icon, and the registry naming the
    // folder and the background colour. Items keep their name order on the desktop.
    void make_desktop(size_t n)
    {
        for (size_t k = 0; k < n; ++k)
        {
            char name[32];
            snprintf(name, sizeof name, "Item %03zu", k);
            const std::string icon = files_.write("icons/icon" + std::to_string(k) + ".ppm", icon_ppm(bottom_of(k)));
            launcher(std::string(name) + ".desktop", name, icon);
        }
        use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                     "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"\"\n" +
                     desktop_folder_value());
    }
};

} // namespace world_fixture
