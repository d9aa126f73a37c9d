// The Direct3D object: adapter queries and device creation, over the backend's display connection.
#pragma once

#include "common/com_object.h"
#include "d3d9/backend.h"

#include <d3d9.h>

namespace platform::d3d9
{

class Direct3D final : public common::ComObject<IDirect3D9>
{
  public:
    // Null when no display or no GL context of the needed level is there.
    static Direct3D* create();

    UINT GetAdapterCount() override
    {
        return 1;
    }
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    DWORD max_texture_size() const
    {
        return max_texture_size_;
    }

  private:
    explicit Direct3D(backend::Adapter* adapter);
    ~Direct3D() override;

    backend::Adapter* adapter_; // owned; never null
    DWORD max_texture_size_;
};

} // namespace platform::d3d9
