// A 32-bit bottom-up DIB section selected into its own memory DC, with pixel reads in picture coordinates.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

class DibCanvas
{
  public:
    DibCanvas(int width, int height) : width_(width), height_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height; // bottom-up, as the atlas code makes them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~DibCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const
    {
        return dc_;
    }
    HBITMAP bitmap() const
    {
        return bitmap_;
    }
    const uint8_t* bits() const
    {
        return bits_;
    }
    // The pixel at picture row y (top row 0) as 0xXXRRGGBB, the fourth byte on top.
    uint32_t pixel(int x, int y) const
    {
        const uint8_t* p = bits_ + (size_t(height_ - 1 - y) * width_ + x) * 4;
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    void fill(COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old = SelectObject(dc_, brush);
        PatBlt(dc_, 0, 0, width_, height_, PATCOPY);
        SelectObject(dc_, old);
        DeleteObject(brush);
    }
    int width() const
    {
        return width_;
    }
    int height() const
    {
        return height_;
    }

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* bits_ = nullptr;
};

// 0xXXRRGGBB of a COLORREF with a zero fourth byte.
inline uint32_t pixel_of(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}
