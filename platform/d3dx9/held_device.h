// How D3DX objects keep their device: a hold (device_bridge.h's hold_device) for the object's whole life, and the
// one create sequence every D3DX object that keeps a device goes through.
#pragma once

#include "d3d9/device_bridge.h"
#include "d3dx9/refuse.h"

#include <d3d9.h>
#include <new>
#include <utility>

namespace platform::d3dx9
{

// The device object outlives the D3DX object, yet the hold is none of the engine's references: the engine's last
// Release still ends the device's GL context while the credits sprite or the box mesh (released at process exit)
// exist, and their calls are then harmless.
class HeldDevice
{
  public:
    explicit HeldDevice(IDirect3DDevice9* device) : device_(device)
    {
        platform::d3d9::hold_device(device_);
    }
    ~HeldDevice()
    {
        platform::d3d9::release_device(device_);
    }
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

    IDirect3DDevice9* get() const
    {
        return device_;
    }

    // GetDevice: a new reference of the API's kind for the caller.
    HRESULT hand_out(IDirect3DDevice9** out, const char* method) const
    {
        if (!out)
            return invalid_call(method, "NULL device pointer");
        *out = device_;
        if (device_)
            device_->AddRef();
        return D3D_OK;
    }

  private:
    IDirect3DDevice9* device_; // held; never null for objects made by create_held
};

// Makes a T from (device, args...) - T keeps a HeldDevice of `device` - and hands it out through *out, which the
// caller has checked and cleared. E_OUTOFMEMORY, *out untouched, when the object cannot be made (reported under
// T::kCreator, the D3DX function that makes a T); no exception leaves.
template <class T, class Interface, class... Args>
HRESULT create_held(IDirect3DDevice9* device, Interface** out, Args&&... args)
{
    T* object = nullptr;
    try
    {
        object = new (std::nothrow) T(device, std::forward<Args>(args)...);
    }
    catch (const std::bad_alloc&)
    {
        object = nullptr;
    }
    if (!object)
        return refuse(E_OUTOFMEMORY, T::kCreator, "no memory for the object");
    *out = object;
    return D3D_OK;
}

} // namespace platform::d3dx9
