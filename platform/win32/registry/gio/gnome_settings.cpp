// GSettings and the wallpaper conversion through GIO and gdk-pixbuf.
#include "common/image_io.h"
#include "common/regular_file.h"
#include "win32/kernel/module_path.h"
#include "win32/registry/linux_desktop.h"
#include "win32/registry/wallpaper_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

namespace platform::win32::registry
{
namespace
{

void* do_nothing(void*)
{
    return nullptr;
}

// GSettings starts GLib's worker thread, and GLib ends the process when it cannot: a process that has no room for
// one more thread (a resource limit, an exhausted system) reads no GNOME settings instead.
bool room_for_a_thread()
{
    static const bool room = [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, do_nothing, nullptr) != 0)
            return false;
        pthread_join(thread, nullptr);
        return true;
    }();
    return room;
}

// The most a wallpaper file may hold, and the largest side the copy may have: the texture loader makes no
// texture beyond 16384 texels on a side, so a larger picture could never be shown.
constexpr size_t kMaxWallpaperFileBytes = size_t(1) << 30;
constexpr int kMaxWallpaperSide = 16384;

void refuse_beyond_texture(GdkPixbufLoader* loader, int width, int height, gpointer refused)
{
    if (width <= 0 || height <= 0 || width > kMaxWallpaperSide || height > kMaxWallpaperSide)
    {
        *static_cast<bool*>(refused) = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0); // the loaders stop before they allocate
    }
}

GdkPixbuf* decode_wallpaper(const std::vector<unsigned char>& bytes)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool refused = false;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(refuse_beyond_texture), &refused);
    bool ok = !bytes.empty() && gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && !refused;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf)
        g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

bool read_gsetting(const char* schema_id, const char* key, std::string* out)
{
    if (!room_for_a_thread())
        return false;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schema_id, TRUE);
    if (!schema)
        return false;
    bool ok = false;
    if (g_settings_schema_has_key(schema, key))
    {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        GVariant* v = g_settings_get_value(settings, key);
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
        {
            *out = g_variant_get_string(v, nullptr);
            ok = true;
        }
        g_variant_unref(v);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return ok;
}

bool write_bmp24(const std::string& path, int width, int height, const unsigned char* rgb, int stride)
{
    if (width <= 0 || height <= 0 || stride < width * 3)
        return false;
    std::vector<uint32_t> argb(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* source = rgb + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x)
            argb[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(source[x * 3]) << 16 | uint32_t(source[x * 3 + 1]) << 8 | source[x * 3 + 2];
    }
    common::ArgbRows rows;
    rows.texels = argb.data();
    rows.width = uint32_t(width);
    rows.height = uint32_t(height);
    std::vector<uint8_t> file;
    std::string error;
    return common::write_bmp(rows, &file, &error) && common::write_file(path, file, &error);
}

std::string cached_wallpaper_bmp(const std::string& uri)
{
    std::string path = uri;
    if (uri.compare(0, 7, "file://") == 0)
    {
        gchar* local = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (!local)
            return {};
        path = local;
        g_free(local);
    }
    else if (uri.find("://") != std::string::npos)
        return {};
    // The source is read once, through a descriptor that was checked to be a regular file: a FIFO named as the
    // wallpaper never blocks the start.
    std::vector<unsigned char> bytes;
    struct stat source;
    {
        int fd = common::open_regular_file(path);
        if (fd < 0)
            return {};
        bool ok = fstat(fd, &source) == 0;
        close(fd);
        if (!ok)
            return {};
    }

    const char* cache_env = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string cache = cache_env && *cache_env ? cache_env : std::string(home ? home : "") + "/.cache";
    std::string folder = cache + "/" + program_name();
    std::string target = folder + "/wallpaper.bmp";
    std::string stamp = folder + "/wallpaper.source";
    struct stat copy;
    if (stat(target.c_str(), &copy) == 0 && copy.st_mtime >= source.st_mtime)
    {
        // The copy is current only if it was made from this same source.
        std::string made_from;
        if (common::read_regular_file(stamp, 4096, made_from) && made_from == path)
            return target;
    }
    if (!common::read_regular_file(path, kMaxWallpaperFileBytes, bytes))
        return {};
    GdkPixbuf* pixbuf = decode_wallpaper(bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    if (!pixbuf)
        return {};
    GdkPixbuf* rgb =
        gdk_pixbuf_get_has_alpha(pixbuf)
            ? gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))
            : GDK_PIXBUF(g_object_ref(pixbuf));
    if (rgb != pixbuf && rgb)
    {
        // Transparent parts of a wallpaper show black, as a desktop without a colour behind them would.
        gdk_pixbuf_fill(rgb, 0x000000FF);
        gdk_pixbuf_composite(pixbuf, rgb, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), 0, 0, 1, 1,
                             GDK_INTERP_NEAREST, 255);
    }
    std::string result;
    g_mkdir_with_parents(folder.c_str(), 0700);
    if (rgb && write_bmp24(target, gdk_pixbuf_get_width(rgb), gdk_pixbuf_get_height(rgb), gdk_pixbuf_read_pixels(rgb),
                           gdk_pixbuf_get_rowstride(rgb)))
    {
        if (FILE* f = std::fopen(stamp.c_str(), "wb"))
        {
            std::fwrite(path.data(), 1, path.size(), f);
            std::fclose(f);
        }
        result = target;
    }
    if (rgb)
        g_object_unref(rgb);
    g_object_unref(pixbuf);
    return result;
}

} // namespace platform::win32::registry
