// The table behind every kernel HANDLE (threads, mutexes, files, processes): one record per handle value,
// each pointing at a reference-counted object, so an object lives while any handle or user still holds it.
#pragma once

#include <memory>

#include <windows.h>

namespace platform::win32
{

enum class KernelObjectKind
{
    Thread,
    Mutex,
    File,
    FindFile,
    Process,
};

// Base of every object a kernel handle can name. Destroyed when its last handle is closed and no user holds it.
class KernelObject
{
  public:
    explicit KernelObject(KernelObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    KernelObjectKind kind() const
    {
        return kind_;
    }

  private:
    KernelObjectKind kind_;
};

// Hands out a new handle for object. Values are never reused within a run, stay below 2^31 and are never
// NULL or INVALID_HANDLE_VALUE. Returns NULL only when the table cannot grow.
HANDLE add_kernel_handle(std::shared_ptr<KernelObject> object);

// The object behind handle, or null for a closed, made-up or foreign value.
std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle);

// The object behind handle when it is of the given kind, else null.
template <typename T> std::shared_ptr<T> find_kernel_object_of(HANDLE handle, KernelObjectKind kind)
{
    std::shared_ptr<KernelObject> object = find_kernel_object(handle);
    if (!object || object->kind() != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}

// Forgets handle; false when it names nothing. The object goes when its last reference does.
bool remove_kernel_handle(HANDLE handle);

} // namespace platform::win32
