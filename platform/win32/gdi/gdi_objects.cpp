// The object table and the GDI entry points that make, select, describe and delete objects.
#include "win32/gdi/gdi_objects.h"

#include "common/handle_table.h"
#include "win32/gdi/backend.h"
#include "win32/kernel/last_error.h"

#include <cstring>
#include <sys/mman.h>

namespace platform::win32::gdi
{
namespace
{

using ObjectTable = common::HandleTable<HGDIOBJ, Object, std::recursive_mutex>;

// The objects, and the stock ones every fresh DC holds (made on first use); all guarded by the objects' lock.
struct Table
{
    // Finding, adding and removing through the _locked calls needs the lock from lock_table to be
    // held.
    ObjectTable objects{common::kGdiObjects};
    HGDIOBJ stock_bitmap = nullptr;
    HGDIOBJ stock_brush = nullptr;
    HGDIOBJ stock_font = nullptr;
};

// Allocated once and not destroyed at exit, so handles still resolve for code that runs late in
// the shutdown.
Table& table()
{
    static Table* t = new Table;
    return *t;
}

// Takes ownership of the object. If the table gives no handle, the error is set here, so callers
// need only pass the null on.
HGDIOBJ insert_locked(Object object)
{
    HGDIOBJ made = table().objects.add_locked(std::move(object));
    if (!made)
        return fail(ERROR_NOT_ENOUGH_MEMORY, HGDIOBJ(nullptr));
    return made;
}

// Bytes per row, rounded up to 16 bits: 10 monochrome pixels take 2 bytes, 3 pixels of 24 bits
// take (72 + 15) / 16 * 2 = 10.
int word_aligned_stride(int width, int bpp)
{
    return ((width * bpp + 15) / 16) * 2;
}

// Pixel layout of a device bitmap. 16 bits mean 5-6-5 here, whereas CreateDIBSection uses 5-5-5
// for the same depth.
PixelFormat ddb_format(int bpp)
{
    switch (bpp)
    {
    case 1:
        return PixelFormat::Mono;
    case 16:
        return PixelFormat::Rgb565;
    case 24:
        return PixelFormat::Bgr24;
    default:
        return PixelFormat::Bgrx32;
    }
}

Object make_bitmap_object(std::unique_ptr<Bitmap> bitmap)
{
    Object o{ObjectKind::Bitmap};
    o.bitmap = std::move(bitmap);
    return o;
}

// The stock objects every fresh DC holds; made on first use, never freed.
void make_stock_locked()
{
    Table& t = table();
    // The bitmap's handle stands for all three, which are made together under the lock.
    if (t.stock_bitmap)
        return;
    auto mono = std::make_unique<Bitmap>();
    mono->width = mono->height = 1;
    mono->bits_per_pixel = 1;
    mono->format = PixelFormat::Mono;
    mono->stride = 2;
    mono->own.assign(2, 0);
    // Points into the Bitmap's own vector. Moving the unique_ptr later does not move the Bitmap,
    // so the pointer stays good.
    mono->pixels = mono->own.data();
    Object bitmap = make_bitmap_object(std::move(mono));
    // The stock mark makes DeleteObject leave the object alone and lets several DCs hold this
    // bitmap at once.
    bitmap.stock = true;
    t.stock_bitmap = insert_locked(std::move(bitmap));
    Object brush{ObjectKind::Brush, true};
    brush.brush = std::make_unique<Brush>();
    brush.brush->colour = 0xFFFFFF;
    t.stock_brush = insert_locked(std::move(brush));
    Object font{ObjectKind::Font, true};
    font.font = std::make_unique<Font>();
    font.font->log = icon_title_font();
    t.stock_font = insert_locked(std::move(font));
}

} // namespace

// Hold the returned guard for as long as a pointer from the find functions is in use, as another
// thread could delete the object otherwise. The mutex is recursive, so a thread that has it may
// call functions that lock again.
std::unique_lock<std::recursive_mutex> lock_table()
{
    return table().objects.lock();
}

Object* find_object(HGDIOBJ handle)
{
    return table().objects.find_locked(handle);
}

// Checks the kind as well as the handle, so a bitmap or font passed as a DC gives null instead of
// the wrong member. The other typed lookups do the same.
Dc* find_dc(HDC dc)
{
    Object* o = find_object(dc);
    return o && o->kind == ObjectKind::Dc ? o->dc.get() : nullptr;
}

Bitmap* find_bitmap(HGDIOBJ bitmap)
{
    Object* o = find_object(bitmap);
    return o && o->kind == ObjectKind::Bitmap ? o->bitmap.get() : nullptr;
}

Brush* find_brush(HGDIOBJ brush)
{
    Object* o = find_object(brush);
    return o && o->kind == ObjectKind::Brush ? o->brush.get() : nullptr;
}

Font* find_font(HGDIOBJ font)
{
    Object* o = find_object(font);
    return o && o->kind == ObjectKind::Font ? o->font.get() : nullptr;
}

Bitmap* selected_bitmap(Dc& dc)
{
    return find_bitmap(dc.bitmap);
}

int display_bits_per_pixel()
{
    return 32;
}

// Makes a zero-filled bitmap that owns its pixels and stores its top row first. Sizes must be 1 to
// 32767 with 1, 16, 24 or 32 bits per pixel.
HBITMAP create_device_bitmap(int width, int height, int bpp)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
        (bpp != 1 && bpp != 16 && bpp != 24 && bpp != 32))
        return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bits_per_pixel = bpp;
    b->format = ddb_format(bpp);
    b->stride = word_aligned_stride(width, bpp);
    // Multiplied as size_t: at the largest size, 131068 bytes by 32767 rows does not fit in an
    // int.
    b->own.assign(size_t(b->stride) * size_t(height), 0);
    b->pixels = b->own.data();
    auto guard = lock_table();
    return static_cast<HBITMAP>(insert_locked(make_bitmap_object(std::move(b))));
}

} // namespace platform::win32::gdi

using namespace platform::win32;
using namespace platform::win32::gdi;

// Makes a memory DC holding the shared stock bitmap, brush and font. With that 1 x 1 monochrome
// bitmap it has little to draw on until another is selected.
extern "C" HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    auto guard = lock_table();
    // Only memory DCs exist in this module; a screen DC given as the model makes the same memory DC.
    (void)hdc;
    // Has to run before the stock handles are copied into the new DC below.
    make_stock_locked();
    Table& t = table();
    Object o{ObjectKind::Dc};
    o.dc = std::make_unique<Dc>();
    o.dc->bitmap = t.stock_bitmap;
    o.dc->brush = t.stock_brush;
    o.dc->font = t.stock_font;
    return static_cast<HDC>(insert_locked(std::move(o)));
}

extern "C" BOOL WINAPI DeleteDC(HDC hdc)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    // Releases the bitmap so that it can be selected elsewhere or deleted. This must come before
    // the removal, which ends the life of the DC. The bitmap itself is not deleted.
    if (Bitmap* b = selected_bitmap(*dc))
        if (b->selected_into == hdc)
            b->selected_into = nullptr;
    table().objects.remove_locked(hdc);
    return TRUE;
}

// Puts an object into the DC's slot for its kind and returns the handle it replaces, which callers
// keep to restore later. On failure the result is null and the DC is unchanged.
extern "C" HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    Object* o = find_object(h);
    if (!dc || !o || o->kind == ObjectKind::Dc)
        return fail(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
    HGDIOBJ previous = nullptr;
    switch (o->kind)
    {
    case ObjectKind::Bitmap: {
        Bitmap* b = o->bitmap.get();
        // Stock bitmaps are exempt since every fresh DC holds the same one. Selecting a bitmap
        // again into its own DC is allowed.
        if (!o->stock && b->selected_into && b->selected_into != hdc)
            return fail(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr)); // in another DC already
        previous = dc->bitmap;
        // The old mark is cleared before the new one is set. In the other order, reselecting the
        // current bitmap would leave it marked as free while the DC still uses it.
        if (Bitmap* old = selected_bitmap(*dc))
            old->selected_into = nullptr;
        if (!o->stock)
            b->selected_into = hdc;
        dc->bitmap = h;
        break;
    }
    case ObjectKind::Brush:
        previous = dc->brush;
        dc->brush = h;
        break;
    case ObjectKind::Font:
        previous = dc->font;
        dc->font = h;
        break;
    case ObjectKind::Dc:
        break;
    }
    return previous;
}

// Deletes bitmaps, brushes and fonts; DCs are refused and go through DeleteDC. An object still
// selected into a DC is refused too, which is what lets the drawing code use a DC's bitmap without
// a check.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    auto guard = lock_table();
    Object* o = find_object(ho);
    if (!o || o->kind == ObjectKind::Dc)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    // Reports success but keeps the object, as other DCs and later ones rely on it.
    if (o->stock)
        return TRUE;
    if (o->kind == ObjectKind::Bitmap && o->bitmap->selected_into)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    // A brush or font still selected into a DC stays, as a bitmap does.
    if ((o->kind == ObjectKind::Brush || o->kind == ObjectKind::Font) &&
        table().objects.any_locked([ho](const Object& other) {
            // Brushes and fonts may be in several DCs and carry no back reference as bitmaps do,
            // so the DCs are searched.
            return other.kind == ObjectKind::Dc && (other.dc->brush == ho || other.dc->font == ho);
        }))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    // The mapping and the shaped font below are held by plain pointers, so they are released by
    // hand while o is still valid; the table entry goes last.
    if (o->kind == ObjectKind::Bitmap && o->bitmap->dib_section)
        munmap(o->bitmap->pixels, o->bitmap->mapped_size);
    if (o->kind == ObjectKind::Font && o->font->text)
        release_text_font(o->font->text);
    table().objects.remove_locked(ho);
    return TRUE;
}

// Describes a bitmap or a font and returns the number of bytes written. With a null pv it writes
// nothing and returns the size needed.
extern "C" int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv)
{
    auto guard = lock_table();
    Object* o = find_object(h);
    if (!o)
        return fail(ERROR_INVALID_HANDLE, 0);
    if (o->kind == ObjectKind::Bitmap)
    {
        if (!pv)
            return int(sizeof(BITMAP));
        // A bitmap description is given whole or not at all, while a font's is cut to the size of
        // the buffer below.
        if (c < int(sizeof(BITMAP)))
            return fail(ERROR_INVALID_PARAMETER, 0);
        const Bitmap& b = *o->bitmap;
        BITMAP out{};
        out.bmType = 0;
        out.bmWidth = b.width;
        out.bmHeight = b.height;
        out.bmWidthBytes = b.stride;
        out.bmPlanes = 1;
        out.bmBitsPixel = WORD(b.bits_per_pixel);
        // Only a DIB section shows its pixel address; for device bitmaps the field is null.
        out.bmBits = b.dib_section ? b.pixels : nullptr;
        std::memcpy(pv, &out, sizeof out);
        return int(sizeof out);
    }
    if (o->kind == ObjectKind::Font)
    {
        if (!pv)
            return int(sizeof(LOGFONTA));
        int n = c < int(sizeof(LOGFONTA)) ? c : int(sizeof(LOGFONTA));
        std::memcpy(pv, &o->font->log, size_t(n));
        return n;
    }
    return fail(ERROR_INVALID_PARAMETER, 0);
}

extern "C" HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    if (nPlanes != 1)
        return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    HBITMAP made = create_device_bitmap(nWidth, nHeight, int(nBitCount));
    if (made && lpBits)
    {
        auto guard = lock_table();
        Bitmap* b = find_bitmap(made);
        // As many bytes are read as the bitmap holds, so lpBits must supply stride * height: 10 x
        // 4 monochrome needs 2 * 4 = 8.
        std::memcpy(b->pixels, lpBits, b->own.size()); // rows word-aligned, top row first, as the API defines
    }
    return made;
}

extern "C" HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    int bpp = display_bits_per_pixel();
    if (hdc)
    {
        // Compatible with the DC's selected bitmap, as Windows does: a fresh memory DC makes monochrome bitmaps.
        auto guard = lock_table();
        Dc* dc = find_dc(hdc);
        if (!dc)
            return fail(ERROR_INVALID_HANDLE, HBITMAP(nullptr));
        // Only the depth is taken over. A DC holding a 16-bit DIB section in 5-5-5 therefore
        // yields a 5-6-5 bitmap, and blits between the two convert.
        bpp = selected_bitmap(*dc)->bits_per_pixel;
    }
    return create_device_bitmap(cx, cy, bpp);
}

// Makes a bitmap whose pixels the caller can also write directly through *ppvBits. Only
// uncompressed 16, 24 and 32 bit formats without a section handle are taken; hdc plays no part.
extern "C" HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                           DWORD offset)
{
    (void)hdc;
    // Cleared before any check, so the caller finds null there after every failure.
    if (ppvBits)
        *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection || offset)
        return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    int width = h.biWidth;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    int bpp = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB || width <= 0 ||
        height <= 0 || width > 32767 || height > 32767 || (bpp != 16 && bpp != 24 && bpp != 32))
        return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bits_per_pixel = bpp;
    b->format = bpp == 32 ? PixelFormat::Bgrx32 : bpp == 24 ? PixelFormat::Bgr24 : PixelFormat::Rgb555;
    // DIB rows are rounded up to 32 bits: 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12 bytes,
    // where a device bitmap takes 10.
    b->stride = ((width * bpp + 31) / 32) * 4;
    // A positive height means the first row in memory is the bottom one; a negative height means
    // top-down, and only its size is kept in height.
    b->bottom_up = h.biHeight > 0;
    b->dib_section = true;
    b->mapped_size = size_t(b->stride) * size_t(height);
    // Its own mapping, zero-filled, so the caller's pointer stays valid exactly until DeleteObject.
    void* pixels = mmap(nullptr, b->mapped_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED)
        return fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
    b->pixels = static_cast<uint8_t*>(pixels);
    auto guard = lock_table();
    HGDIOBJ made = insert_locked(make_bitmap_object(std::move(b)));
    if (!made)
    {
        // b has been moved away by now, so the size is worked out again and must match mapped_size
        // above. insert_locked has already set the error.
        munmap(pixels, size_t(((width * bpp + 31) / 32) * 4) * size_t(height));
        return nullptr;
    }
    if (ppvBits)
        *ppvBits = pixels;
    return static_cast<HBITMAP>(made);
}

extern "C" HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    auto guard = lock_table();
    Object o{ObjectKind::Brush};
    o.brush = std::make_unique<Brush>();
    o.brush->colour = color & 0xFFFFFF; // the high byte is ignored
    return static_cast<HBRUSH>(insert_locked(std::move(o)));
}

extern "C" HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
    if (!lplf)
        return fail(ERROR_INVALID_PARAMETER, HFONT(nullptr));
    auto guard = lock_table();
    Object o{ObjectKind::Font};
    o.font = std::make_unique<Font>();
    o.font->log = *lplf;
    // The caller's name may fill the field without a terminator, so one is forced.
    o.font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(insert_locked(std::move(o)));
}

extern "C" COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    // CLR_INVALID cannot be mistaken for a previous colour, since stored colours have a zero high
    // byte.
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, COLORREF(CLR_INVALID));
    COLORREF previous = dc->text_colour;
    dc->text_colour = color & 0xFFFFFF;
    return previous;
}

extern "C" COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, COLORREF(CLR_INVALID));
    COLORREF previous = dc->background_colour;
    // Besides filling behind opaque text, this colour decides which pixels become 1 when a blit
    // converts to monochrome, and what the 1 bits turn into on the way back.
    dc->background_colour = color & 0xFFFFFF;
    return previous;
}

extern "C" int WINAPI SetBkMode(HDC hdc, int mode)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, 0);
    // Both modes are non-zero, so a returned 0 always means failure.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return fail(ERROR_INVALID_PARAMETER, 0);
    int previous = dc->background_mode;
    dc->background_mode = mode;
    return previous;
}
