// A fixture desktop for the system's desktop code: a .reg file and a desktop folder in a temporary folder, made
// the registry and the layer's list view for the duration of one test.
#pragma once

#include "desktop/support/fixture_folder.h"
#include "win32/shell/shell_windows.h"
#include "win32/registry/registry.h"

#include <gtest/gtest.h>
#include <string>

namespace fixture
{

// The shell-object part of the registry the layer's defaults have, without their icons.
inline std::string registry_header()
{
    return "Windows Registry Editor Version 5.00\n\n"
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace]\n"
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID]\n";
}

// A BMP file header and information header of the given size; the pixels are not needed.
inline std::string bmp_header(int width, int height)
{
    std::string bytes(54, '\0');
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

class DesktopFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.folder("config").c_str(), 1);
        setenv("XDG_CACHE_HOME", home_.folder("cache").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("PLATFORM_REGISTRY");
        platform::win32::registry::reload();
        platform::win32::listview::reload_desktop_model();
    }

    // Shell object `title` shown on the desktop with the default icon text `icon` ("" for none).
    std::string shell_object(const std::string& clsid, const std::string& title, const std::string& icon,
                             const std::string& root = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes")
    {
        std::string reg = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\"
                          "NameSpace\\" +
                          clsid + "]\n[" + root + "\\CLSID\\" + clsid + "]\n@=\"" + title + "\"\n";
        if (!icon.empty())
            reg += "[" + root + "\\CLSID\\" + clsid + "\\DefaultIcon]\n@=\"" + icon + "\"\n";
        return reg;
    }

    std::string desktop_folder_value()
    {
        return "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
               "\"Desktop\"=\"" +
               desktop_.path() + "\"\n";
    }

    void use_registry(const std::string& body)
    {
        std::string file = files_.write("desktop.reg", registry_header() + body);
        setenv("PLATFORM_REGISTRY", file.c_str(), 1);
        platform::win32::registry::reload();
        platform::win32::listview::reload_desktop_model();
    }

    std::string launcher(const std::string& file, const std::string& name, const std::string& icon = "computer")
    {
        return desktop_.write(file,
                              "[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + icon + "\nExec=true\n");
    }

    TempFolder home_, desktop_, files_;
};

} // namespace fixture
