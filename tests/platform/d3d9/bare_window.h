// A device on a plain X window of our own (not one of the window layer's), windowed or full screen.
#pragma once

#include <cstdint>
#include <d3d9.h>
#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

namespace zmvo_test
{

// A device on a plain X window of our own, windowed or full screen.
struct BareWindow
{
    Display* display = nullptr;
    Window window = 0;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;

    HRESULT open(UINT w, UINT h, BOOL windowed, UINT back_width, UINT back_height)
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return E_FAIL;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, w, h, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d)
            return E_FAIL;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = back_width;
        pp.BackBufferHeight = back_height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = windowed ? nullptr : (HWND)(uintptr_t)window;
        pp.Windowed = windowed;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        return d3d->CreateDevice(0, D3DDEVTYPE_HAL, (HWND)(uintptr_t)window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &device);
    }

    ~BareWindow()
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (display)
        {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
};

} // namespace zmvo_test
