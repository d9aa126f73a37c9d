// Theme look-up by walking the theme folders directly, so that the engine thread never needs GTK's main thread for
// an icon; decoding and scaling by gdk-pixbuf, which is safe on any thread.
#include "common/regular_file.h"
#include "common/strings.h"
#include "win32/shell/icon_theme.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform::win32::icons
{
namespace
{

bool file_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> icon_roots()
{
    std::vector<std::string> roots;
    if (const char* home = std::getenv("HOME"))
        roots.push_back(std::string(home) + "/.local/share/icons");
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
    for (const std::string& dir : common::split(dirs, ':'))
        roots.push_back(dir + "/icons");
    return roots;
}

std::vector<std::string> theme_names()
{
    std::vector<std::string> names;
    if (const char* theme = std::getenv("PLATFORM_ICON_THEME"))
        names.push_back(theme);
    names.push_back("Adwaita");
    names.push_back("hicolor");
    return names;
}

const char* const kContexts[] = {"places", "devices", "mimetypes",  "apps",   "legacy",
                                 "status", "actions", "categories", "emblems"};

// Fixed-size folders nearest to the wanted size first: larger ones before smaller ones, since scaling down keeps
// detail; scalable pictures after the exact size.
std::vector<std::string> size_folders(int size)
{
    static const int kSizes[] = {8, 16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    std::stable_sort(sizes.begin(), sizes.end(), [size](int a, int b) {
        int da = a >= size ? a - size : (size - a) * 4;
        int db = b >= size ? b - size : (size - b) * 4;
        return da < db;
    });
    std::vector<std::string> folders;
    for (int s : sizes)
    {
        folders.push_back(std::to_string(s) + "x" + std::to_string(s));
        if (s == size)
            folders.push_back("scalable");
    }
    if (std::find(folders.begin(), folders.end(), "scalable") == folders.end())
        folders.push_back("scalable");
    return folders;
}

std::string find_theme_file(const std::string& name, int size)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    for (const std::string& theme : theme_names())
        for (const std::string& root : icon_roots())
        {
            std::string base = root + "/" + theme;
            if (!folder_exists(base))
                continue;
            for (const std::string& folder : size_folders(size))
                for (const char* context : kContexts)
                {
                    std::string stem = base + "/" + folder + "/" + context + "/" + name;
                    if (folder == "scalable")
                    {
                        if (file_exists(stem + ".svg"))
                            return stem + ".svg";
                    }
                    else if (file_exists(stem + ".png"))
                        return stem + ".png";
                }
        }
    for (const char* legacy : {"/usr/share/pixmaps/"})
        for (const char* ext : {".png", ".svg", ".xpm"})
        {
            std::string path = std::string(legacy) + name + ext;
            if (file_exists(path))
                return path;
        }
    return {};
}

// The most an icon file may hold, and the most pixels a bitmap icon may claim. gdk-pixbuf decodes a bitmap whole
// before it can be scaled (JPEG aside), 4 bytes a pixel: 4096 x 4096 bounds one icon to 64 MB, eight times the
// largest size icon themes ship (512 x 512 and its double), while a damaged or hostile header claiming 30000 x
// 30000 is refused before anything is allocated. Scalable pictures are drawn at the size asked, whatever they
// claim.
constexpr size_t kMaxIconFileBytes = size_t(64) << 20;
constexpr int64_t kMaxIconPixels = int64_t(4096) * 4096;

struct AtSize
{
    int size;
    bool refused = false;
};

// Called once the loader knows the picture's size, before it allocates: asks for the size the icon is drawn at,
// or refuses an absurd bitmap (a size of zero makes gdk-pixbuf's loaders stop without allocating).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data)
{
    auto* wanted = static_cast<AtSize*>(data);
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    const bool scalable = format && gdk_pixbuf_format_is_scalable(format);
    if (width <= 0 || height <= 0 || (!scalable && int64_t(width) * height > kMaxIconPixels))
    {
        wanted->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // The longer side becomes the icon size; smaller pictures keep their size and are scaled up afterwards.
    if (width > wanted->size || height > wanted->size)
    {
        const int w = width >= height ? wanted->size : std::max(1, int(int64_t(width) * wanted->size / height));
        const int h = height >= width ? wanted->size : std::max(1, int(int64_t(height) * wanted->size / width));
        gdk_pixbuf_loader_set_size(loader, w, h);
    }
}

// The picture in bytes decoded at (about) size pixels on its longer side; null when it cannot be, or is refused.
GdkPixbuf* decode_at_size(const std::vector<unsigned char>& bytes, int size)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    AtSize wanted{size};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &wanted);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    if (error)
        g_clear_error(&error);
    // Closing is needed whatever the write gave: it frees the loader's decoding state.
    ok = gdk_pixbuf_loader_close(loader, &error) && ok && !wanted.refused;
    if (error)
        g_clear_error(&error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf)
        g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

bool picture_from_pixbuf(GdkPixbuf* pixbuf, int size, IconPicture* out)
{
    int w = gdk_pixbuf_get_width(pixbuf);
    int h = gdk_pixbuf_get_height(pixbuf);
    if (w <= 0 || h <= 0)
        return false;
    // Keep the aspect ratio: the longer side becomes size, the picture centred on transparent pixels.
    int sw = w >= h ? size : std::max(1, w * size / h);
    int sh = h >= w ? size : std::max(1, h * size / w);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, sw, sh, GDK_INTERP_BILINEAR);
    if (!scaled)
        return false;
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(scaled) ? scaled : gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
    out->size = size;
    out->argb.assign(size_t(size) * size, 0);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    int stride = gdk_pixbuf_get_rowstride(rgba);
    int ox = (size - sw) / 2, oy = (size - sh) / 2;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
        {
            const guchar* p = pixels + y * stride + x * 4;
            out->argb[size_t(y + oy) * size + (x + ox)] =
                uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    if (rgba != scaled)
        g_object_unref(rgba);
    g_object_unref(scaled);
    return true;
}

} // namespace

bool load_image_file(const std::string& path, int size, IconPicture* out)
{
    if (size <= 0)
        return false;
    std::vector<unsigned char> bytes;
    if (!common::read_regular_file(path, kMaxIconFileBytes, bytes) || bytes.empty())
        return false;
    GdkPixbuf* pixbuf = decode_at_size(bytes, size);
    if (!pixbuf)
        return false;
    bool ok = picture_from_pixbuf(pixbuf, size, out);
    g_object_unref(pixbuf);
    return ok;
}

bool load_theme_icon(const std::string& name, int size, IconPicture* out)
{
    std::string path = find_theme_file(name, size);
    return !path.empty() && load_image_file(path, size, out);
}

IconPicture builtin_application_picture(int size)
{
    // A window: a dark frame, a blue title bar and a light client area, on transparent pixels.
    IconPicture picture;
    picture.size = size;
    picture.argb.assign(size_t(size) * size, 0);
    int m = std::max(1, size / 16);
    int bar = std::max(2, size / 5);
    for (int y = 2 * m; y < size - 2 * m; ++y)
        for (int x = m; x < size - m; ++x)
        {
            bool frame = x < 2 * m || x >= size - 2 * m || y < 3 * m || y >= size - 3 * m;
            uint32_t colour = frame ? 0xFF303030u : (y < 3 * m + bar ? 0xFF3465A4u : 0xFFEEEEECu);
            picture.argb[size_t(y) * size + x] = colour;
        }
    return picture;
}

} // namespace platform::win32::icons
