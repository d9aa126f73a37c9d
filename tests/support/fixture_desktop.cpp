// Fixture desktops built through the layer's own registry and list view, as the program reads them.
#include "support/fixture_desktop.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zmvo_test
{

// Builds registry text, picture bytes and launcher files in temporary folders and makes the layer
// read them as its desktop. FixtureDesktop owns the folders and the environment changes;
// use_registry writes the .reg file, names it in PLATFORM_REGISTRY and reloads, so files meant for
// the desktop should be written before that call.
std::string registry_header()
{
    return "Windows Registry Editor Version 5.00\n\n"
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace]\n"
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID]\n";
}

std::string bmp_header(int width, int height)
{
    std::string bytes(54, '\0');
    // Stores v low byte first, as BMP has it; going through uint32_t makes the shifts work on
    // plain bits. A width of 300 (0x12C) becomes 2C 01 00 00 at offset 18.
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    return bytes;
}

Rgb bottom_of(size_t k)
{
    static const std::vector<Rgb> kBottoms = {
        {20, 20, 230}, {240, 230, 20}, {230, 20, 230}, {20, 220, 230}, {250, 250, 250}};
    // Wraps around: k = 7 takes entry 2, {230, 20, 230}, so icons five apart look the same.
    return kBottoms[k % kBottoms.size()];
}

std::string icon_ppm(Rgb bottom)
{
    const int n = 32;
    std::string bytes = "P6\n32 32\n255\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const Rgb c = y >= n / 2 ? bottom : (x < n / 2 ? kTopLeft : kTopRight);
            bytes += char(c.r);
            bytes += char(c.g);
            bytes += char(c.b);
        }
    return bytes;
}

FixtureDesktop::FixtureDesktop()
{
    environment_.set("GSETTINGS_BACKEND", "memory");
    environment_.set("HOME", home_.path());
    environment_.set("XDG_CONFIG_HOME", home_.folder("config"));
    environment_.set("XDG_CACHE_HOME", home_.folder("cache"));
    // Remembered so that the destructor puts back whatever registry the process had before.
    environment_.unset("PLATFORM_REGISTRY");
}

FixtureDesktop::~FixtureDesktop()
{
    // The variables go back first, because the reloads must find the process's earlier
    // PLATFORM_REGISTRY. The temporary folders are members, so they outlive this body.
    environment_.restore();
    platform::win32::registry::reload();
    platform::win32::listview::reload_desktop_model();
}

std::string FixtureDesktop::shell_object(const std::string& clsid, const std::string& title, const std::string& icon,
                                         const std::string& root)
{
    // root moves only the CLSID keys; the NameSpace key stays under HKEY_LOCAL_MACHINE.
    std::string reg = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\"
                      "NameSpace\\" +
                      clsid + "]\n[" + root + "\\CLSID\\" + clsid + "]\n@=\"" + title + "\"\n";
    if (!icon.empty())
        reg += "[" + root + "\\CLSID\\" + clsid + "\\DefaultIcon]\n@=\"" + icon + "\"\n";
    return reg;
}

std::string FixtureDesktop::desktop_folder_value() const
{
    return "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
           "\"Desktop\"=\"" +
           desktop_.path() + "\"\n";
}

void FixtureDesktop::use_registry(const std::string& body)
{
    const std::string file = files_.write("desktop.reg", registry_header() + body);
    // Set directly: environment_ already took note of the earlier value when the constructor unset
    // it. The registry is reloaded before the desktop model, which is read from it.
    setenv("PLATFORM_REGISTRY", file.c_str(), 1);
    platform::win32::registry::reload();
    platform::win32::listview::reload_desktop_model();
}

std::string FixtureDesktop::launcher(const std::string& file, const std::string& name, const std::string& icon)
{
    return desktop_.write(file, "[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + icon + "\nExec=true\n");
}

void FixtureDesktop::make_desktop(size_t n)
{
    for (size_t k = 0; k < n; ++k)
    {
        char name[32];
        // Three digits keep text order equal to number order up to Item 999.
        std::snprintf(name, sizeof name, "Item %03zu", k);
        const std::string icon = files_.write("icons/icon" + std::to_string(k) + ".ppm", icon_ppm(bottom_of(k)));
        launcher(std::string(name) + ".desktop", name, icon);
    }
    // Comes last, so that the reload finds the launchers and icons already written.
    use_registry("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"\"\n" +
                 desktop_folder_value());
}

} // namespace zmvo_test
