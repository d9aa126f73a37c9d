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

// Keeps the device object alive for the life of a D3DX object without counting as one of the engine's references:
// the device tears its GL context down when the engine's last reference goes, even while the credits sprite or
// the box mesh (released at process exit) still exist. The device's own resources hold it exactly that way, so the
// hold is a tiny vertex buffer of the device's.
class DeviceReference
{
public:
    explicit DeviceReference(IDirect3DDevice9* device) : device_(device)
    {
        if (device_)
            device_->CreateVertexBuffer(4, 0, 0, D3DPOOL_MANAGED, &anchor_, nullptr);
    }
    ~DeviceReference()
    {
        if (anchor_)
            anchor_->Release();
    }
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;

    // False when the device could not be held; the D3DX object must then not be handed out.
    bool held() const { return anchor_ != nullptr; }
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
    IDirect3DVertexBuffer9* anchor_ = nullptr;
};

} // namespace platform::d3dx9
