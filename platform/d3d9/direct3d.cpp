// The Direct3D object: the adapter's mode and capabilities, device creation, and Direct3DCreate9.
#include "d3d9/direct3d.h"

#include "d3d9/caps.h"
#include "d3d9/device.h"
#include "d3d9/refuse.h"

#include <new>

namespace platform::d3d9
{

// Stands for the one display adapter: it reports the adapter's mode and capabilities, checks the
// arguments for a new device and hands over to Device::create. The object owns the backend
// adapter, opened in create and closed in the destructor, and reads the texture size limit once at
// construction. Direct3DCreate9 is the way in, and returns null when the version does not match or
// no adapter opens.
Direct3D::Direct3D(backend::Adapter* adapter)
    : adapter_(adapter), max_texture_size_(backend::adapter_max_texture_size(adapter))
{
}

// Opens the adapter before making the object, so a Direct3D object always has a usable one.
Direct3D* Direct3D::create()
{
    backend::Adapter* adapter = backend::open_adapter();
    if (!adapter)
    {
        report("Direct3DCreate9", "no X display, or no GL context of the needed level on it");
        return nullptr;
    }
    Direct3D* d3d = new (std::nothrow) Direct3D(adapter);
    if (!d3d)
    {
        // No object exists to own the adapter yet, so it has to be closed here.
        backend::close_adapter(adapter);
        report("Direct3DCreate9", "no memory for the Direct3D object");
    }
    return d3d;
}

Direct3D::~Direct3D()
{
    // Each device holds a reference on this object, so the adapter stays open until the last
    // device is gone.
    backend::close_adapter(adapter_);
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != D3DADAPTER_DEFAULT)
        return invalid_call("IDirect3D9::GetAdapterDisplayMode", "adapter %u: there is only 0", Adapter);
    if (!pMode)
        return invalid_call("IDirect3D9::GetAdapterDisplayMode", "NULL mode pointer");
    backend::screen_size(adapter_, &pMode->Width, &pMode->Height);
    // The core protocol does not carry a refresh rate; 0 is Direct3D's "adapter default".
    pMode->RefreshRate = 0;
    pMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

// The windowed flag has no name because the answer is the same for both modes.
HRESULT Direct3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                                  BOOL)
{
    static const char* const kMethod = "IDirect3D9::CheckDeviceType";
    if (Adapter != D3DADAPTER_DEFAULT || DevType != D3DDEVTYPE_HAL)
        return invalid_call(kMethod, "adapter %u, device type %d: only 0 and HAL", Adapter, (int)DevType);
    // An unknown back buffer format passes because device creation turns it into X8R8G8B8. A
    // 16-bit format such as R5G6B5 is refused.
    if (AdapterFormat != D3DFMT_X8R8G8B8 || (BackBufferFormat != D3DFMT_X8R8G8B8 &&
                                             BackBufferFormat != D3DFMT_A8R8G8B8 && BackBufferFormat != D3DFMT_UNKNOWN))
        return refuse(D3DERR_NOTAVAILABLE, kMethod, "formats %d on %d: only 32-bit back buffers on X8R8G8B8",
                      (int)BackBufferFormat, (int)AdapterFormat);
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    static const char* const kMethod = "IDirect3D9::GetDeviceCaps";
    if (Adapter != D3DADAPTER_DEFAULT)
        return invalid_call(kMethod, "adapter %u: there is only 0", Adapter);
    if (!pCaps)
        return invalid_call(kMethod, "NULL caps pointer");
    if (DeviceType != D3DDEVTYPE_HAL)
        return refuse(D3DERR_NOTAVAILABLE, kMethod, "device type %d: only HAL", (int)DeviceType);
    // Uses the limit stored at construction, so asking for the capabilities needs no device.
    fill_caps(*pCaps, max_texture_size_);
    return D3D_OK;
}

// Checks everything that needs no GL and leaves the rest to Device::create. The result pointer is
// tested first and nulled, so each later failure leaves the caller with null.
HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface)
{
    static const char* const kMethod = "IDirect3D9::CreateDevice";
    if (!ppReturnedDeviceInterface)
        return invalid_call(kMethod, "NULL device pointer");
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != D3DADAPTER_DEFAULT)
        return invalid_call(kMethod, "adapter %u: there is only 0", Adapter);
    if (!pPresentationParameters)
        return invalid_call(kMethod, "NULL present parameters");
    if (DeviceType != D3DDEVTYPE_HAL)
        return refuse(D3DERR_NOTAVAILABLE, kMethod, "device type %d: only HAL", (int)DeviceType);
    // Exactly one vertex-processing flag, as Direct3D demands; both give the same device here.
    DWORD vp = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // Comparing the masked bits with each single flag refuses both none and several: software
    // together with hardware matches none of the three.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return invalid_call(kMethod, "behaviour flags 0x%lx name no single vertex processing",
                            (unsigned long)BehaviorFlags);
    // The device window wins over the focus window, which serves only as a fallback.
    HWND window = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : hFocusWindow;
    if (!window)
        return invalid_call(kMethod, "no device window and no focus window");
    return Device::create(this, window, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
}

} // namespace platform::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    // An application built against another header version gets null here, before any adapter is
    // opened.
    if (SDKVersion != D3D_SDK_VERSION)
    {
        platform::d3d9::report("Direct3DCreate9", "SDK version %u is not %u", SDKVersion, (unsigned)D3D_SDK_VERSION);
        return nullptr;
    }
    return platform::d3d9::Direct3D::create();
}
