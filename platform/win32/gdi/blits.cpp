// Pixel formats and the raster operations: PatBlt, BitBlt and StretchBlt on plain pixel memory.
#include "win32/gdi/gdi_objects.h"
#include "win32/kernel/last_error.h"

#include <cstdlib>
#include <cstring>

namespace platform::win32::gdi
{

// Reads and writes single pixels as raw integers in a bitmap's own format, translates them to and
// from COLORREF, and builds the blits on these four helpers. PatBlt clips its rectangle once and
// fills it from the brush or by inverting; BitBlt hands its work to StretchBlt, which walks
// destination pixels, picks a source pixel for each, converts it and combines it with what is
// there. The pixel helpers check no bounds, so the callers must clip first. Both blits hold the
// table lock for their whole run, since the DCs and bitmaps they point to belong to the object
// table.
uint32_t read_raw(const Bitmap& b, int x, int y)
{
    const uint8_t* row = b.row(y);
    switch (b.format)
    {
    case PixelFormat::Mono:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
        return uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
    case PixelFormat::Bgr24:
        return uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
    case PixelFormat::Bgrx32:
    default: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    }
}

// Stores the low bits of raw that the format has room for. x and y must lie inside the bitmap. A
// monochrome write changes one bit and keeps its seven neighbours.
void write_raw(Bitmap& b, int x, int y, uint32_t raw)
{
    uint8_t* row = b.row(y);
    switch (b.format)
    {
    case PixelFormat::Mono:
        if (raw & 1)
            row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
            row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        break;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
        row[x * 2] = uint8_t(raw);
        row[x * 2 + 1] = uint8_t(raw >> 8);
        break;
    case PixelFormat::Bgr24:
        row[x * 3] = uint8_t(raw);
        row[x * 3 + 1] = uint8_t(raw >> 8);
        row[x * 3 + 2] = uint8_t(raw >> 16);
        break;
    case PixelFormat::Bgrx32:
        // All four bytes are written, so the fourth byte becomes whatever raw carries there.
        std::memcpy(row + x * 4, &raw, 4);
        break;
    }
}

uint32_t raw_from_colorref(PixelFormat format, COLORREF c)
{
    uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    switch (format)
    {
    case PixelFormat::Mono:
        // White from an average of 128 upwards: (128, 128, 128) sums to 384 and gives 1, while
        // pure red with 255 gives 0.
        return r + g + b >= 384 ? 1 : 0;
    case PixelFormat::Rgb555:
        // The low bits of each component are dropped, and bit 15 stays 0.
        return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case PixelFormat::Rgb565:
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case PixelFormat::Bgr24:
    case PixelFormat::Bgrx32:
    default:
        return r << 16 | g << 8 | b; // the fourth byte 0
    }
}

COLORREF colorref_from_raw(PixelFormat format, uint32_t raw)
{
    // The top bits are repeated at the bottom so that full intensity stays full: 31 becomes 248 |
    // 7 = 255, and 16 becomes 128 | 4 = 132.
    auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    auto widen6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
    switch (format)
    {
    case PixelFormat::Mono:
        return raw ? 0xFFFFFF : 0;
    case PixelFormat::Rgb555:
        return RGB(widen5((raw >> 10) & 31), widen5((raw >> 5) & 31), widen5(raw & 31));
    case PixelFormat::Rgb565:
        return RGB(widen5((raw >> 11) & 31), widen6((raw >> 5) & 63), widen5(raw & 31));
    case PixelFormat::Bgr24:
    case PixelFormat::Bgrx32:
    default:
        return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
    }
}

namespace
{

// A source pixel in the destination's format, with the DCs' colours for monochrome conversions.
uint32_t convert(const Bitmap& src, const Dc& src_dc, uint32_t raw, const Bitmap& dst, const Dc& dst_dc)
{
    if (src.format == dst.format)
        return raw; // same format: copied as is, the fourth byte included
    // A set bit takes the destination DC's background colour, a clear one its text colour.
    if (src.format == PixelFormat::Mono)
        return raw_from_colorref(dst.format, raw ? dst_dc.background_colour : dst_dc.text_colour);
    // The reverse reads the source DC instead: pixels of its background colour become 1, all
    // others 0. Comparing in the source's format rounds the background just as the stored pixels
    // are rounded.
    if (dst.format == PixelFormat::Mono)
        return raw == raw_from_colorref(src.format, src_dc.background_colour) ? 1 : 0;
    return raw_from_colorref(dst.format, colorref_from_raw(src.format, raw));
}

// The mask of the colour bits. PatBlt inverts through it so that bit 15 of Rgb555 and the fourth
// byte of Bgrx32 come out as 0.
uint32_t all_ones(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::Mono:
        return 1;
    case PixelFormat::Rgb555:
        return 0x7FFF;
    case PixelFormat::Rgb565:
        return 0xFFFF;
    case PixelFormat::Bgr24:
    case PixelFormat::Bgrx32:
    default:
        return 0xFFFFFF;
    }
}

// Applies a raster operation to two raw values of the same format. For an operation outside this
// list it returns false and leaves *out alone.
bool combine(DWORD rop, uint32_t dst, uint32_t src, uint32_t* out)
{
    switch (rop)
    {
    case SRCCOPY:
        *out = src;
        return true;
    case SRCAND:
        *out = dst & src;
        return true;
    case SRCPAINT:
        *out = dst | src;
        return true;
    case SRCINVERT:
        *out = dst ^ src;
        return true;
    default:
        return false;
    }
}

bool known_source_rop(DWORD rop)
{
    uint32_t unused;
    // Asks combine itself, so the list of accepted operations exists once and StretchBlt may
    // ignore combine's result inside its loop.
    return combine(rop, 0, 0, &unused);
}

} // namespace
} // namespace platform::win32::gdi

using namespace platform::win32;
using namespace platform::win32::gdi;

extern "C" BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    auto guard = lock_table();
    Dc* dc = find_dc(hdc);
    if (!dc)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    // Dereferenced unchecked: DeleteObject refuses a bitmap that is selected into a DC and keeps
    // the stock one.
    Bitmap& b = *selected_bitmap(*dc);
    Brush* brush = find_brush(dc->brush);
    // A brush handle that no longer resolves paints white.
    COLORREF colour = brush ? brush->colour : 0xFFFFFF;
    if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    // Negative extents reach from the origin backwards, as for the blits.
    int x0 = w < 0 ? x + w + 1 : x, y0 = h < 0 ? y + h + 1 : y;
    // The ends are exclusive: x = 5 with w = -3 gives x0 = 3 and x1 = 6, so pixels 3, 4 and 5. A
    // zero extent gives an empty range and still succeeds.
    int x1 = x0 + std::abs(w), y1 = y0 + std::abs(h);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, b.width);
    y1 = std::min(y1, b.height);
    uint32_t pattern = raw_from_colorref(b.format, colour);
    uint32_t ones = all_ones(b.format);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
        {
            uint32_t v = 0;
            switch (rop)
            {
            case PATCOPY:
                v = pattern;
                break;
            case PATINVERT:
                v = (read_raw(b, px, py) ^ pattern) & ones;
                break;
            case DSTINVERT:
                v = ~read_raw(b, px, py) & ones;
                break;
            case BLACKNESS:
                v = 0;
                break;
            case WHITENESS:
                v = ones;
                break;
            }
            write_raw(b, px, py, v);
        }
    return TRUE;
}

extern "C" BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop)
{
    auto guard = lock_table();
    Dc* dst_dc = find_dc(hdcDest);
    Dc* src_dc = find_dc(hdcSrc);
    if (!dst_dc || !src_dc)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!known_source_rop(rop))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    // Leaves early also because dh and dw are divisors below.
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    Bitmap& dst = *selected_bitmap(*dst_dc);
    Bitmap* src_bitmap = selected_bitmap(*src_dc);
    // Blitting a bitmap onto itself reads from a copy, so overlapping areas come out as if copied at once.
    Bitmap copy;
    std::vector<uint8_t> copied;
    if (src_bitmap == &dst)
    {
        copy.width = dst.width;
        copy.height = dst.height;
        copy.format = dst.format;
        copy.stride = dst.stride;
        copy.bottom_up = dst.bottom_up;
        // The whole buffer is copied with its stride and row direction, so rows are found in the
        // copy as in the original. copied must outlive copy, which only points into it.
        copied.assign(dst.pixels, dst.pixels + size_t(dst.stride) * size_t(dst.height));
        copy.pixels = copied.data();
        src_bitmap = &copy;
    }
    const Bitmap& src = *src_bitmap;
    int dw = std::abs(wDest), dh = std::abs(hDest), sw = std::abs(wSrc), sh = std::abs(hSrc);
    // Destination step j covers pixel yDest + j (or yDest - j for a negative extent) and takes source step
    // j * sh / dh from the source origin in the source's direction: unequal signs mirror.
    for (int j = 0; j < dh; ++j)
    {
        int py = hDest > 0 ? yDest + j : yDest - j;
        if (py < 0 || py >= dst.height)
            continue;
        // 64-bit, as the product of two extents can exceed an int. With sh = 2 and dh = 4 the
        // steps take source rows 0, 0, 1, 1; with sh = 4 and dh = 2 they take 0 and 2.
        int sj = int(int64_t(j) * sh / dh);
        int sy = hSrc > 0 ? ySrc + sj : ySrc - sj;
        // Source pixels outside the bitmap are skipped, which leaves the destination there
        // unchanged.
        if (sy < 0 || sy >= src.height)
            continue;
        for (int i = 0; i < dw; ++i)
        {
            int px = wDest > 0 ? xDest + i : xDest - i;
            if (px < 0 || px >= dst.width)
                continue;
            int si = int(int64_t(i) * sw / dw);
            int sx = wSrc > 0 ? xSrc + si : xSrc - si;
            if (sx < 0 || sx >= src.width)
                continue;
            uint32_t value = convert(src, *src_dc, read_raw(src, sx, sy), dst, *dst_dc);
            uint32_t out = 0;
            combine(rop, read_raw(dst, px, py), value, &out);
            write_raw(dst, px, py, out);
        }
    }
    return TRUE;
}

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    if (cx < 0 || cy < 0)
        return TRUE; // nothing to copy, as Windows treats negative BitBlt extents
    // Equal extents make each step i * cx / cx = i, a plain copy without scaling. Zero extents and
    // bad handles are dealt with there.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}
