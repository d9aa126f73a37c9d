// The GDI object table: device contexts, bitmaps, brushes and fonts as plain records of the layer.
// Everything here is plain pixel memory; only text goes to the cairo/pango backend.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>

namespace platform::win32::gdi
{

struct TextFont; // the backend's shaped font, made on first use

enum class ObjectKind
{
    Dc,
    Bitmap,
    Brush,
    Font
};

enum class PixelFormat
{
    Mono,   // 1 bit, set = white
    Rgb555, // 16-bit DIB sections
    Rgb565, // 16-bit device-dependent bitmaps
    Bgr24,
    Bgrx32 // blue, green, red, a fourth byte that every GDI operation writes 0
};

struct Bitmap
{
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    PixelFormat format = PixelFormat::Bgrx32;
    int stride = 0;         // bytes from one memory row to the next
    bool bottom_up = false; // memory row 0 is the picture's bottom row (DIB sections of positive height)
    bool dib_section = false;
    std::vector<uint8_t> own;  // the pixels of a device-dependent bitmap
    uint8_t* pixels = nullptr; // own.data() or the DIB section's mapping
    size_t mapped_size = 0;
    HDC selected_into = nullptr;

    // Start of picture row y (top row 0).
    uint8_t* row(int y) const
    {
        return pixels + size_t(bottom_up ? height - 1 - y : y) * size_t(stride);
    }
};

struct Brush
{
    COLORREF colour = 0;
};

struct Font
{
    LOGFONTA log{};
    TextFont* text = nullptr; // the backend's font, per font; released with the font
};

struct Dc
{
    HGDIOBJ bitmap = nullptr; // always one; a fresh DC holds the stock 1 x 1 monochrome bitmap
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF text_colour = 0x000000;
    COLORREF background_colour = 0xFFFFFF;
    int background_mode = OPAQUE;
};

struct Object
{
    explicit Object(ObjectKind k, bool is_stock = false) : kind(k), stock(is_stock) {}
    ObjectKind kind;
    bool stock = false; // never freed; DeleteObject does nothing
    std::unique_ptr<Dc> dc;
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Brush> brush;
    std::unique_ptr<Font> font;
};

// The table's lock: every record access holds it; records are only reached through lookups under it.
std::unique_lock<std::recursive_mutex> lock_table();

// Lookups under the lock; null for a handle of another kind, a deleted one or a made-up value.
Object* find_object(HGDIOBJ handle);
Dc* find_dc(HDC dc);
Bitmap* find_bitmap(HGDIOBJ bitmap);
Brush* find_brush(HGDIOBJ brush);
Font* find_font(HGDIOBJ font);

// The bitmap selected into a DC (never null for a valid DC).
Bitmap* selected_bitmap(Dc& dc);

// Bits per pixel of bitmaps "of the display": 32, the format the device layer's 24-bit visual uses.
int display_bits_per_pixel();

// Makes a zero-filled device-dependent bitmap; null (last error set) for an unsupported depth or size.
HBITMAP create_device_bitmap(int width, int height, int bits_per_pixel);

// Pixel conversions. read_rgb gives 0x00RRGGBB for colour formats; for Mono, white or black.
uint32_t read_raw(const Bitmap& b, int x, int y);
void write_raw(Bitmap& b, int x, int y, uint32_t raw);
uint32_t raw_from_colorref(PixelFormat format, COLORREF colour);
COLORREF colorref_from_raw(PixelFormat format, uint32_t raw);

// The system's icon-title font.
LOGFONTA icon_title_font();

} // namespace platform::win32::gdi
