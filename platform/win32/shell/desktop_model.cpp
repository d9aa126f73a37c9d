// The layer's model of the desktop: the shell objects named in the registry, then the desktop folders' entries,
// laid out as Windows auto-arranges a desktop (column by column from the top left).
#include "win32/registry/registry.h"
#include "win32/shell/icon_table.h"
#include "win32/shell/shell_items.h"
#include "win32/shell/shell_windows.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <strings.h>

namespace platform::win32::listview
{
namespace
{

struct Model
{
    std::mutex lock;
    bool built = false;
    std::vector<DesktopEntry> entries;
};

Model& model()
{
    static Model* m = new Model;
    return *m;
}

struct FolderEntry
{
    std::string name;
    bool folder;
};

bool display_less(const FolderEntry& a, const FolderEntry& b)
{
    if (a.folder != b.folder)
        return a.folder;
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
}

void add_folder_entries(const std::string& folder_value, std::vector<FolderEntry>* out)
{
    std::string folder = folder_value;
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir))
    {
        std::string name = e->d_name;
        // A name with a backslash cannot be written as a Win32 path: the shell's file search passes it over, and
        // so does the desktop, rather than show an item no path reaches.
        if (name.empty() || name[0] == '.' || name.find('\\') != std::string::npos)
            continue;
        shell::FileDescription description;
        // FIFOs, sockets and devices are no documents: opening one could wait for ever.
        if (shell::describe_file(folder + "/" + name, &description) && !description.special)
            out->push_back({description.display_name, description.folder});
    }
    closedir(dir);
}

// Lines of a label wrapped at width in the icon-title font (at most two) and the widest line.
void measure_label(HDC dc, const std::string& text, int width, int line_height, int* lines, int* label_width)
{
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &r,
              DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_END_ELLIPSIS);
    *lines = std::max(1, std::min(2, line_height > 0 ? int(r.bottom - r.top) / line_height : 1));
    *label_width = std::min(width, int(r.right - r.left));
}

std::vector<DesktopEntry> build()
{
    std::vector<std::string> texts;
    const std::string name_space = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";
    for (const std::string& clsid : registry::subkey_names(HKEY_LOCAL_MACHINE, name_space))
    {
        std::string title;
        if (registry::read_text(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, "", &title) && !title.empty())
            texts.push_back(title);
    }
    const std::string folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    std::vector<FolderEntry> entries;
    std::string path;
    if (registry::read_text(HKEY_CURRENT_USER, folders, "Desktop", &path))
        add_folder_entries(path, &entries);
    if (registry::read_text(HKEY_LOCAL_MACHINE, folders, "Common Desktop", &path))
        add_folder_entries(path, &entries);
    std::stable_sort(entries.begin(), entries.end(), display_less);
    for (const FolderEntry& e : entries)
        texts.push_back(e.name);

    const int s = icons::icon_size();
    const int p = 2;
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf{};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old_font = SelectObject(dc, font);
    RECT one{0, 0, 1000, 0};
    const int line = DrawTextA(dc, "X", 1, &one, DT_CALCRECT | DT_NOPREFIX);
    const int cx = std::max(75, s + 43);
    const int cy = std::max(s + 43, s + 4 * p + 2 * line);
    int work_height = GetSystemMetrics(SM_CYSCREEN);
    const int rows = std::max(1, work_height / cy);

    std::vector<DesktopEntry> out;
    for (size_t k = 0; k < texts.size(); ++k)
    {
        DesktopEntry e;
        e.text = texts[k];
        int x = int(k / size_t(rows)) * cx;
        int y = int(k % size_t(rows)) * cy;
        e.position = {x + (cx - s) / 2, y + p};
        int lines = 1, label_width = 0;
        measure_label(dc, e.text, cx - 2 * p, line, &lines, &label_width);
        e.bounds = {x, y, x + cx, y + 3 * p + s + lines * line};
        e.icon = {x, y, x + cx, y + 2 * p + s};
        int left = x + (cx - label_width) / 2;
        e.label = {left, y + 2 * p + s, left + label_width, y + 2 * p + s + lines * line};
        out.push_back(e);
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteDC(dc);
    return out;
}

} // namespace

std::vector<DesktopEntry> desktop_entries()
{
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.built)
    {
        m.entries = build();
        m.built = true;
    }
    return m.entries;
}

void reload_desktop_model()
{
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.entries = build();
    m.built = true;
}

} // namespace platform::win32::listview
