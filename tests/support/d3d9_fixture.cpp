/*
 * Opens an X window with a Direct3D 9 device on it, copies the back buffer into memory for pixel
 * checks, and builds row-vector matrices for test scenes. open() must succeed before read(), and
 * the pixel queries, the mean and the PNG work on the copy from the latest read(), not on the live
 * buffer. close() also clears up after an open() that stopped halfway, because each handle is
 * stored as soon as it exists.
 */
#include "support/d3d9_fixture.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "d3d9/device_bridge.h"

namespace zmvo_test {

D3D9Window::~D3D9Window()
{
    close();
}

::testing::AssertionResult D3D9Window::open(UINT width, UINT height, DWORD behavior, UINT back_width,
                                            UINT back_height)
{
    // XInitThreads has to precede other Xlib calls and is needed once per process, however many
    // windows are opened.
    static std::once_flag threads;
    std::call_once(threads, [] { XInitThreads(); });
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return ::testing::AssertionFailure() << "no X display (DISPLAY unset?)";
    display_ = display;
    int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, window_);
    // Waits until the server has handled the create and map requests, so the window exists there
    // before the device is made on it.
    XSync(display, False);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_)
        return ::testing::AssertionFailure() << "Direct3DCreate9 failed";
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = back_width ? back_width : width;
    pp.BackBufferHeight = back_height ? back_height : height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd(), behavior, &pp, &device_);
    if (FAILED(hr) || !device_)
        return ::testing::AssertionFailure() << "CreateDevice failed: 0x" << std::hex << (uint32_t)hr;
    return ::testing::AssertionSuccess();
}

// Goes from device to Direct3D object to window to display, as each depends on the next. Clearing
// the handles makes a second call, such as the destructor's, harmless.
void D3D9Window::close()
{
    if (device_)
        device_->Release();
    device_ = nullptr;
    if (d3d_)
        d3d_->Release();
    d3d_ = nullptr;
    if (display_)
    {
        Display* display = static_cast<Display*>(display_);
        if (window_)
            XDestroyWindow(display, window_);
        XCloseDisplay(display);
    }
    display_ = nullptr;
    window_ = 0;
}

void D3D9Window::read()
{
    platform::d3d9::read_back_buffer(device_, pixels_, width_, height_);
}

// The rectangle must lie inside the last read-back, since pixel() does no bounds check; an empty
// one gives black.
Rgb D3D9Window::mean(UINT x0, UINT y0, UINT x1, UINT y1) const
{
    long r = 0, g = 0, b = 0, n = 0;
    for (UINT y = y0; y < y1; ++y)
        for (UINT x = x0; x < x1; ++x)
        {
            Rgb c = rgb(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    if (n == 0)
        return Rgb{0, 0, 0};
    // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
    return Rgb{(int)((r + n / 2) / n), (int)((g + n / 2) / n), (int)((b + n / 2) / n)};
}

bool D3D9Window::save_png(const std::string& path) const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return zmvo_test::save_png(path, pixels_, width_, height_);
}

D3DMATRIX identity_matrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX translation_matrix(float x, float y, float z)
{
    D3DMATRIX m = identity_matrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// w and h measure the view volume at the near plane. Depth runs from 0 at zn to 1 at zf: with 1
// and 101, z = 101 gives (102.01 - 1.01) / 101 = 1.
D3DMATRIX perspective_lh(float w, float h, float zn, float zf)
{
    D3DMATRIX m{};
    m._11 = 2 * zn / w;
    m._22 = 2 * zn / h;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = zn * zf / (zn - zf);
    return m;
}

// eye and at must differ and up must not be parallel to the line between them, or normalize
// divides by zero.
D3DMATRIX look_at_lh(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up)
{
    auto sub = [](D3DVECTOR a, D3DVECTOR b) { return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto cross = [](D3DVECTOR a, D3DVECTOR b) {
        return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto normalize = [&](D3DVECTOR a) {
        float l = std::sqrt(dot(a, a));
        return D3DVECTOR{a.x / l, a.y / l, a.z / l};
    };
    D3DVECTOR z = normalize(sub(at, eye));
    D3DVECTOR x = normalize(cross(up, z));
    // Already of unit length, being the cross product of two perpendicular unit vectors.
    D3DVECTOR y = cross(z, x);
    D3DMATRIX m = identity_matrix();
    m._11 = x.x, m._12 = y.x, m._13 = z.x;
    m._21 = x.y, m._22 = y.y, m._23 = z.y;
    m._31 = x.z, m._32 = y.z, m._33 = z.z;
    // Brings the eye to the origin: from (0, 0, -5) looking along +z, _43 is 5, so the world
    // origin lies 5 in front.
    m._41 = -dot(x, eye), m._42 = -dot(y, eye), m._43 = -dot(z, eye);
    return m;
}

D3DMATRIX ortho_pixels(float width, float height)
{
    D3DMATRIX m = identity_matrix();
    // At a width of 800, x = 400 lands on clip x = 1, the right edge.
    m._11 = 2.0f / width;
    m._22 = 2.0f / height;
    m._33 = 1.0f;
    return m;
}

} // namespace zmvo_test
