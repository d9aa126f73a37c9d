// The built-in defaults, written as .reg text so that they go through the same reader as the user's files.
#include "win32/registry/linux_desktop.h"

#include "common/regular_file.h"
#include "win32/registry/registry_tree.h"
#include "win32/registry/wallpaper_cache.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sstream>

namespace platform::win32::registry
{
namespace
{

// Turns the state of the Linux desktop into .reg text. default_registry_text gathers the
// background settings, the desktop folder and the state of the trash, starting from fixed values
// that stay in force where a setting cannot be used. xdg_desktop_folder supplies the folder, and
// the small helpers deal with unset variables, colour notations and folder contents. No result is
// kept between calls, so a change on the desktop shows up the next time the text is built.
// load_tree applies the text before the user's files, which can therefore override it.
std::string home_folder()
{
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string env_or(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so the fallback is used for it too.
    return v && *v ? v : fallback;
}

bool folder_has_entries(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (dirent* e = readdir(dir))
    {
        // Every folder lists "." and "..", so only another name proves that there is an entry. The
        // first one settles the answer.
        std::string name = e->d_name;
        if (name != "." && name != "..")
        {
            any = true;
            break;
        }
    }
    closedir(dir);
    return any;
}

// "#3a6ea5" or "rgb(58,110,165)" to "58 110 165"; empty when it reads as neither.
std::string colour_to_decimal(const std::string& text)
{
    unsigned r, g, b;
    // Each %2x takes two hex digits: "#3a6ea5" gives 0x3a, 0x6e and 0xa5, which is "58 110 165".
    // The length test keeps out longer notations, whose first six digits would give a wrong
    // colour.
    if (text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3)
        return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
    if (std::sscanf(text.c_str(), "rgb(%u,%u,%u)", &r, &g, &b) == 3 && r < 256 && g < 256 && b < 256)
        return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
    return {};
}

} // namespace

std::string xdg_desktop_folder()
{
    std::string home = home_folder();
    std::string config = env_or("XDG_CONFIG_HOME", home + "/.config");
    std::string dirs;
    common::read_regular_file(config + "/user-dirs.dirs", size_t(1) << 20, dirs);
    std::istringstream lines(dirs);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::string prefix = "XDG_DESKTOP_DIR=";
        // compare looks at the start of the line only, so commented-out entries and other folders
        // are passed over.
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With HOME at /home/u, "$HOME/Bureau" becomes "/home/u/Bureau". No other variable is
        // expanded, and a value that is still not absolute is refused below.
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A desktop equal to the home folder means "no desktop" for the user-dirs tools.
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/")
            return value;
    }
    return home + "/Desktop";
}

std::string default_registry_text()
{
    std::ostringstream reg;
    reg << "Windows Registry Editor Version 5.00\n\n";

    std::string colour = "58 110 165";
    std::string wallpaper, tile = "0", style = "0";
    std::string value;
    if (read_gsetting("org.gnome.desktop.background", "primary-color", &value))
    {
        // A notation that cannot be converted gives an empty string, and the default colour then
        // stays.
        std::string decimal = colour_to_decimal(value);
        if (!decimal.empty())
            colour = decimal;
    }
    std::string options;
    read_gsetting("org.gnome.desktop.background", "picture-options", &options);
    // The "none" test comes first, so a picture that is switched off is neither looked up nor
    // converted, and the wallpaper stays empty.
    if (options != "none" && read_gsetting("org.gnome.desktop.background", "picture-uri", &value) && !value.empty())
    {
        wallpaper = cached_wallpaper_bmp(value);
        if (options == "wallpaper")
            tile = "1";
        // An option in neither test, such as "centered", leaves both tile and style at "0".
        if (options == "scaled" || options == "stretched" || options == "zoom" || options == "spanned")
            style = "2";
    }
    reg << "[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=" << reg_quote(colour) << "\n\n";
    reg << "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
        << "\"Wallpaper\"=" << reg_quote(wallpaper) << "\n"
        << "\"TileWallpaper\"=" << reg_quote(tile) << "\n"
        << "\"WallpaperStyle\"=" << reg_quote(style) << "\n\n";
    reg << "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
        << "\"Desktop\"=" << reg_quote(xdg_desktop_folder()) << "\n\n";

    struct ShellObject
    {
        const char* clsid;
        const char* title;
        std::string icon;
    };
    std::string trash = env_or("XDG_DATA_HOME", home_folder() + "/.local/share") + "/Trash/files";
    const ShellObject objects[] = {
        {"{450D8FBA-AD25-11D0-98A8-0800361B1103}", "My Documents", "folder-documents,0"},
        {"{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "My Computer", "computer,0"},
        {"{208D2C60-3AEA-1069-A2D7-08002B30309D}", "My Network Places", "network-workgroup,0"},
        {"{645FF040-5081-101B-9F08-00AA002F954E}", "Recycle Bin",
         folder_has_entries(trash) ? "user-trash-full,0" : "user-trash,0"},
    };
    // A key line without values is enough to create the key. Subkeys keep the order of their first
    // writing, so the order of objects is the order in which subkey_names lists them.
    for (const ShellObject& o : objects)
        reg << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
            << o.clsid << "]\n\n";
    for (const ShellObject& o : objects)
    {
        // "@" writes the unnamed value: the title on the class key itself, the icon on its
        // DefaultIcon subkey.
        reg << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\" << o.clsid << "]\n@=" << reg_quote(o.title) << "\n\n";
        reg << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\" << o.clsid << "\\DefaultIcon]\n@=" << reg_quote(o.icon)
            << "\n\n";
    }
    return reg.str();
}

} // namespace platform::win32::registry
