// Reference counting shared by the D3DX objects.
#pragma once

#include <d3d9.h>

#include <atomic>

namespace platform::d3dx9
{

// The first reference belongs to whoever created the object; the last Release deletes it. Objects that hold a
// device take a reference on it for their whole life, so the device outlives them.
template <class Interface>
class ComObject : public Interface
{
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// Holds a device reference for the life of a D3DX object.
class DeviceReference
{
public:
    explicit DeviceReference(IDirect3DDevice9* device) : device_(device)
    {
        if (device_)
            device_->AddRef();
    }
    ~DeviceReference()
    {
        if (device_)
            device_->Release();
    }
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;

    IDirect3DDevice9* get() const { return device_; }

    HRESULT hand_out(IDirect3DDevice9** out) const
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = device_;
        if (device_)
            device_->AddRef();
        return D3D_OK;
    }

private:
    IDirect3DDevice9* device_;
};

} // namespace platform::d3dx9
