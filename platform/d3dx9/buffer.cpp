// ID3DXBuffer: a block of bytes handed out by D3DX.
#include "common/com_object.h"
#include "d3dx9/refuse.h"

#include <d3dx9core.h>
#include <new>
#include <vector>

namespace platform::d3dx9
{
namespace
{

class Buffer final : public common::ComObject<ID3DXBuffer>
{
  public:
    // Bytes start as zero. A failed allocation throws out of the constructor, and D3DXCreateBuffer
    // turns it into E_OUTOFMEMORY.
    explicit Buffer(DWORD size) : bytes_(size, 0) {}

    LPVOID GetBufferPointer() override
    {
        // A buffer of zero bytes is valid and answers null here, so the size has to be checked
        // before the pointer is used.
        return bytes_.empty() ? nullptr : bytes_.data();
    }
    DWORD GetBufferSize() override
    {
        return DWORD(bytes_.size());
    }

  private:
    std::vector<BYTE> bytes_;
};

} // namespace
} // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    using platform::d3dx9::refuse;
    if (!ppBuffer)
        return platform::d3dx9::invalid_call("D3DXCreateBuffer", "NULL buffer pointer");
    *ppBuffer = nullptr;
    // No exception may cross the WINAPI boundary; on failure the caller's pointer keeps the null
    // set above.
    try
    {
        *ppBuffer = new platform::d3dx9::Buffer(NumBytes);
    }
    catch (const std::bad_alloc&)
    {
        return refuse(E_OUTOFMEMORY, "D3DXCreateBuffer", "no memory for %lu bytes", (unsigned long)NumBytes);
    }
    return D3D_OK;
}
