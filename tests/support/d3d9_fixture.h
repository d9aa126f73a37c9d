// A mapped X window with a windowed Direct3D device on it, and read-back of its back buffer, for pixel tests of
// the device and of D3DX.
#pragma once

#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/pixels.h"

namespace zmvo_test {

class D3D9Window
{
public:
    D3D9Window() = default;
    ~D3D9Window();
    D3D9Window(const D3D9Window&) = delete;
    D3D9Window& operator=(const D3D9Window&) = delete;

    // Opens a width x height X window and a device on it whose back buffer is the window's size (or the given
    // size). False with a message when no display or device is available.
    ::testing::AssertionResult open(UINT width, UINT height, DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    UINT back_width = 0, UINT back_height = 0);
    // Releases device and Direct3D object (in the engine's order), then the window.
    void close();

    IDirect3D9* d3d() const { return d3d_; }
    IDirect3DDevice9* device() const { return device_; }
    HWND hwnd() const { return (HWND)(uintptr_t)window_; }
    unsigned long x_window() const { return window_; }

    // Reads the back buffer (top row first).
    void read();
    uint32_t pixel(UINT x, UINT y) const { return pixels_[(size_t)y * width_ + x]; }
    Rgb rgb(UINT x, UINT y) const { return rgb_of(pixel(x, y)); }
    // Mean colour of the rectangle [x0, x1) x [y0, y1).
    Rgb mean(UINT x0, UINT y0, UINT x1, UINT y1) const;
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    // Writes the last read-back as a PNG (for looking at a scene).
    bool save_png(const std::string& path) const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::vector<uint32_t> pixels_;
    UINT width_ = 0, height_ = 0;
};

// Vertex of FVF 0x152 (XYZ | NORMAL | DIFFUSE | TEX1), 36 bytes.
struct Vertex152
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};

// Identity, translation, and Direct3D's left-handed perspective and look-at, for scenes in tests.
D3DMATRIX identity_matrix();
D3DMATRIX translation_matrix(float x, float y, float z);
D3DMATRIX perspective_lh(float w, float h, float zn, float zf);
D3DMATRIX look_at_lh(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up);
// A pixel-exact orthographic projection: view-space (x, y) in pixels with (0, 0) at the screen centre, y up,
// depth z in [0, 1].
D3DMATRIX ortho_pixels(float width, float height);

} // namespace zmvo_test
