// The device's empty frame, on and on: a full-screen window and device made as the engine makes them, each frame a
// clear and a present and nothing else, until the process is killed. The scene benchmark counts its swaps as it
// counts the program's.
#include "full_screen_parameters.h"

#include <cstdio>

#include <d3d9.h>
#include <windows.h>

namespace
{
LRESULT CALLBACK window_proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
} // namespace

int main()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "EmptyFrame";
    if (!RegisterClassExA(&wc))
        return 1;
    HWND window =
        CreateWindowExA(0, "EmptyFrame", "empty frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    IDirect3D9* d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : NULL;
    D3DDISPLAYMODE mode{};
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        std::fprintf(stderr, "empty_frame: no window or no Direct3D\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS pp = full_screen_parameters(mode, window);
    IDirect3DDevice9* device = NULL;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &device)))
    {
        std::fprintf(stderr, "empty_frame: CreateDevice failed\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    MSG msg{};
    for (;;)
    {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        device->Present(NULL, NULL, NULL, NULL);
    }
}
