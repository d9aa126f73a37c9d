// The present parameters of the program's own full-screen device: the screen's mode, one back buffer, a 16-bit depth.
#pragma once
#include <d3d9.h>

inline D3DPRESENT_PARAMETERS full_screen_parameters(const D3DDISPLAYMODE& mode, HWND window)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = mode.Width;
    pp.BackBufferHeight = mode.Height;
    pp.BackBufferFormat = mode.Format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    return pp;
}
