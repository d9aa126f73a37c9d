// Display names and icon names of files: desktop launchers through GKeyFile, everything else through GIO's
// content types, which are safe on any thread (no GTK involved).
#include "common/regular_file.h"
#include "common/strings.h"
#include "win32/shell/icon_theme.h"
#include "win32/shell/shell_items.h"

#include <sys/stat.h>

#include <gio/gio.h>

namespace platform::win32::shell
{
namespace
{

bool ends_with(const std::string& s, const std::string& tail)
{
    // The length test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    // Trailing slashes are peeled off one call at a time, so "/a/b/" gives "b"; the root itself
    // stays "/" and never yields an empty name.
    if (slash + 1 == path.size())
        return path == "/" ? "/" : base_name(path.substr(0, slash));
    return path.substr(slash + 1);
}

// The most a launcher may hold: its translations of Name and Comment into every language are far less.
constexpr size_t kMaxLauncherBytes = size_t(4) << 20;

} // namespace

// Fails when the text is no key file or has no Name. After a missing Name the icon names and type
// are still filled in, so on false the caller must discard what out holds.
bool parse_launcher(const std::string& text, FileDescription* out)
{
    GKeyFile* file = g_key_file_new();
    bool ok = g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
    if (ok)
    {
        // A null locale means the user's current one, with the untranslated value as the fallback.
        gchar* name = g_key_file_get_locale_string(file, "Desktop Entry", "Name", nullptr, nullptr);
        gchar* icon = g_key_file_get_locale_string(file, "Desktop Entry", "Icon", nullptr, nullptr);
        if (name && *name)
            out->display_name = name;
        else
            ok = false;
        // Order is preference: the launcher's own icon, which may be an absolute path, goes before
        // the generic one.
        if (icon && *icon)
            out->icon_names.push_back(icon);
        out->icon_names.push_back("application-x-executable");
        out->type_name = "Desktop launcher";
        g_free(name);
        g_free(icon);
    }
    g_key_file_free(file);
    return ok;
}

namespace
{

bool read_launcher(const std::string& path, FileDescription* out)
{
    std::string text;
    return common::read_regular_file(path, kMaxLauncherBytes, text) && parse_launcher(text, out);
}

} // namespace

// Works on the text alone and never looks at the disk: "a/./b/../c" becomes "a/c", and "a/.."
// becomes ".".
std::string resolve_dots(const std::string& path)
{
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    for (const std::string& part : common::split(path, '/'))
    {
        if (part == "..")
        {
            // A relative path keeps the ".." parts it cannot cancel ("a/../../b" becomes "../b");
            // an absolute one drops them, since the root has no parent.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        }
        else if (part != ".")
            parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

bool describe_file(const std::string& path, FileDescription* out)
{
    *out = FileDescription{};
    struct stat st;
    // stat follows links; lstat steps in for a link whose target is gone, so a dangling link is
    // still described, as neither folder nor special.
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0)
        return false;
    out->folder = S_ISDIR(st.st_mode);
    out->special = !out->folder && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    if (!out->folder && !out->special && ends_with(path, ".desktop"))
    {
        // Parsed into a separate description, so a launcher that fails halfway leaves nothing
        // behind in out and the file is described by its name like any other.
        FileDescription launcher;
        if (read_launcher(path, &launcher))
        {
            *out = launcher;
            return true;
        }
    }
    out->display_name = base_name(path);
    if (out->folder)
    {
        out->type_name = "Folder";
        out->icon_names = {"folder"};
        return true;
    }
    gboolean uncertain = FALSE;
    // Guesses from the name only: no bytes are passed, so the file is not opened here.
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    if (type)
    {
        if (gchar* description = g_content_type_get_description(type))
        {
            out->type_name = description;
            g_free(description);
        }
        if (GIcon* icon = g_content_type_get_icon(type))
        {
            // The names belong to the icon, so they are taken before it is released.
            if (G_IS_THEMED_ICON(icon))
                for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n)
                    out->icon_names.push_back(*n);
            g_object_unref(icon);
        }
        if (gchar* generic = g_content_type_get_generic_icon_name(type))
        {
            out->icon_names.push_back(generic);
            g_free(generic);
        }
        g_free(type);
    }
    return true;
}

// The first name that decodes wins. Each name is searched through every theme before the next is
// tried, so a specific icon in a fallback theme beats a generic one in the preferred theme.
bool load_first_icon(const std::vector<std::string>& names, int size, icons::IconPicture* out)
{
    for (const std::string& name : names)
    {
        if (!name.empty() && name[0] == '/')
        {
            if (icons::load_image_file(name, size, out))
                return true;
        }
        else if (icons::load_theme_icon(name, size, out))
            return true;
    }
    for (const char* generic : {"text-x-generic", "application-x-generic", "unknown"})
        if (icons::load_theme_icon(generic, size, out))
            return true;
    return false;
}

} // namespace platform::win32::shell
