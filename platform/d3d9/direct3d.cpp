#include "d3d9/direct3d.h"

#include <cstring>

#include "d3d9/caps.h"
#include "d3d9/device.h"

namespace platform::d3d9 {

namespace {

// Asks a throw-away context on an unmapped window for the limits the capabilities report; false when no context
// of the needed level can be made.
bool probe_gl(Display* display, DWORD& max_texture_size)
{
    int screen = DefaultScreen(display);
    GLXFBConfig config = gl::choose_config(display, screen);
    if (!config)
        return false;
    GLXContext context = gl::create_context(display, config);
    if (!context)
        return false;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    bool ok = false;
    if (visual)
    {
        Window root = RootWindow(display, screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.border_pixel = 0;
        Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                      CWColormap | CWBorderPixel, &attributes);
        if (glXMakeCurrent(display, window, context))
        {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            if (size > 0)
                max_texture_size = (DWORD)size;
            glXMakeCurrent(display, 0, nullptr);
            ok = true;
        }
        XDestroyWindow(display, window);
        XFreeColormap(display, attributes.colormap);
        XFree(visual);
    }
    glXDestroyContext(display, context);
    XSync(display, 0);
    return ok;
}

} // namespace

Direct3D* Direct3D::create()
{
    Display* display = gl::open_display();
    if (!display)
        return nullptr;
    Direct3D* d3d = new Direct3D();
    d3d->display_ = display;
    if (!probe_gl(display, d3d->max_texture_size_))
    {
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

Direct3D::~Direct3D()
{
    if (display_)
        XCloseDisplay(display_);
}

HRESULT Direct3D::QueryInterface(REFIID, void** ppvObj)
{
    if (ppvObj)
        *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3D::AddRef()
{
    return ++refs_;
}

ULONG Direct3D::Release()
{
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != D3DADAPTER_DEFAULT || !pMode)
        return D3DERR_INVALIDCALL;
    int screen = DefaultScreen(display_);
    pMode->Width = (UINT)DisplayWidth(display_, screen);
    pMode->Height = (UINT)DisplayHeight(display_, screen);
    // The core protocol does not carry a refresh rate; 0 is Direct3D's "adapter default".
    pMode->RefreshRate = 0;
    pMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                  D3DFORMAT BackBufferFormat, BOOL)
{
    if (Adapter != D3DADAPTER_DEFAULT || DevType != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (AdapterFormat != D3DFMT_X8R8G8B8 ||
        (BackBufferFormat != D3DFMT_X8R8G8B8 && BackBufferFormat != D3DFMT_A8R8G8B8 &&
         BackBufferFormat != D3DFMT_UNKNOWN))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    if (Adapter != D3DADAPTER_DEFAULT || !pCaps)
        return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    fill_caps(*pCaps, max_texture_size_);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface)
{
    if (!ppReturnedDeviceInterface)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != D3DADAPTER_DEFAULT || !pPresentationParameters)
        return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Exactly one vertex-processing flag, as Direct3D demands; both give the same device here.
    DWORD vp = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    HWND window = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : hFocusWindow;
    if (!window)
        return D3DERR_INVALIDCALL;
    return Device::create(this, window, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
}

} // namespace platform::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    if (SDKVersion != D3D_SDK_VERSION)
        return nullptr;
    return platform::d3d9::Direct3D::create();
}
