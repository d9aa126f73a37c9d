// One IUnknown for the layer's COM objects: plain reference counting, and a variant with internal references for
// objects that others keep alive without owning them (the Direct3D device under its resources and D3DX objects).
#pragma once

#include "common/assert.h"

#include <atomic>
#include <d3d9.h>

namespace platform::common
{

// No other interface is ever asked of the layer's objects: QueryInterface answers E_NOINTERFACE and clears the
// result.
template <class Interface> class NoOtherInterface : public Interface
{
  public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }

  protected:
    NoOtherInterface() = default;
    virtual ~NoOtherInterface() = default;
};

// Every reference counts alike: the first belongs to the creator, the last Release deletes the object.
template <class Interface> class ComObject : public NoOtherInterface<Interface>
{
  public:
    ULONG AddRef() override
    {
        return ++references_;
    }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ComObject() = default;
    ~ComObject() override = default;

  private:
    std::atomic<ULONG> references_{1};
};

// Two counts: external references, the API's AddRef/Release as the object's users see them (the first belongs to
// the creator), and internal ones, taken by objects that depend on this one (add_internal_ref, release_internal_ref).
// When the external count reaches zero, last_external_release runs once, on the releasing thread, with the object
// still held; the object is deleted when both counts are zero. Both counts are safe from any thread.
template <class Interface> class SharedComObject : public NoOtherInterface<Interface>
{
  public:
    ULONG AddRef() override
    {
        return ++external_;
    }
    ULONG Release() override
    {
        const ULONG left = --external_;
        if (left == 0)
        {
            // Held across the call: what it lets go of may hold this object and release it on the way.
            add_internal_ref();
            last_external_release();
            release_internal_ref();
        }
        return left;
    }

    void add_internal_ref()
    {
        ++internal_;
    }
    void release_internal_ref()
    {
        // Only the layer takes internal references, so one given back twice is the layer's own fault.
        PLATFORM_ASSERT(internal_.load() > 0);
        if (--internal_ == 0 && external_.load() == 0)
            delete this;
    }

  protected:
    SharedComObject() = default;
    ~SharedComObject() override = default;
    // The users are gone; dependants may still call in.
    virtual void last_external_release() = 0;

  private:
    std::atomic<ULONG> external_{1};
    std::atomic<ULONG> internal_{0};
};

} // namespace platform::common
