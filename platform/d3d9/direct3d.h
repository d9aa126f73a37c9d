// The Direct3D object: adapter queries and device creation.
#pragma once

#include <d3d9.h>

#include <atomic>

#include "d3d9/gl/glx_connection.h"

namespace platform::d3d9 {

class Direct3D final : public IDirect3D9
{
public:
    static Direct3D* create();

    HRESULT QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG AddRef() override;
    ULONG Release() override;

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    DWORD max_texture_size() const { return max_texture_size_; }

private:
    Direct3D() = default;
    ~Direct3D();

    std::atomic<ULONG> refs_{1};
    Display* display_ = nullptr;
    DWORD max_texture_size_ = 2048;
};

} // namespace platform::d3d9
