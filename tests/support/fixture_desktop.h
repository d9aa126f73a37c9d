// A fixture desktop for tests and benchmarks: a home, a desktop folder and a .reg file in temporary folders, made
// the layer's registry and list view while the object lives; and desktops of n items whose icons can be told apart
// on screen.
#pragma once

#include "support/environment.h"
#include "support/pixels.h"
#include "support/temp_folder.h"
#include "win32/registry/registry.h"
#include "win32/shell/shell_windows.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace zmvo_test
{

// The shell-object part of the registry the layer's defaults have, without their icons.
std::string registry_header();

// A BMP file header and information header of the given size; the pixels are not needed.
std::string bmp_header(int width, int height);

// Every pattern icon is a 32 x 32 picture with a red top-left quarter, a green top-right quarter and a bottom half
// of its own colour, so that a screenshot shows where each icon lies, whether it is the right way up and whether it
// is mirrored.
const Rgb kTopLeft{230, 20, 20};
const Rgb kTopRight{20, 210, 20};
// The bottom half of the k-th icon; five colours in turn.
Rgb bottom_of(size_t k);
// A binary PPM of the pattern with bottom colour `bottom`.
std::string icon_ppm(Rgb bottom);
// The background colour of every pattern desktop; it has no wallpaper.
const Rgb kBackground{58, 110, 165};

class FixtureDesktop
{
  public:
    // Points HOME, the XDG folders and GSettings at the fixture's own; the registry is the layer's defaults until
    // use_registry.
    FixtureDesktop();
    // Forgets the fixture's registry and desktop in the layer and puts the environment back.
    ~FixtureDesktop();
    FixtureDesktop(const FixtureDesktop&) = delete;
    FixtureDesktop& operator=(const FixtureDesktop&) = delete;

    // Shell object `title` shown on the desktop with the default icon text `icon` ("" for none).
    static std::string shell_object(const std::string& clsid, const std::string& title, const std::string& icon,
                                    const std::string& root = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes");
    // The registry value naming the fixture's desktop folder as the user's desktop.
    std::string desktop_folder_value() const;
    // Makes registry_header() + body the layer's registry and reloads the desktop model from it.
    void use_registry(const std::string& body);
    // A launcher file on the desktop; returns its path.
    std::string launcher(const std::string& file, const std::string& name, const std::string& icon = "computer");

    // n launchers "Item 000"... on the desktop, each with its own pattern icon, and the registry naming the folder
    // and the background colour kBackground. Items keep their name order on the desktop.
    void make_desktop(size_t n);

  protected:
    ScopedEnvironment environment_;
    TempFolder home_, desktop_, files_;
};

// The fixture desktop as a GoogleTest fixture.
class DesktopTest : public ::testing::Test, public FixtureDesktop
{
};

} // namespace zmvo_test
