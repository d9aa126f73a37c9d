// ID3DXBuffer: a block of bytes handed out by D3DX.
#include <d3dx9core.h>

#include "d3dx9/com_object.h"

#include <new>
#include <vector>

namespace platform::d3dx9
{
namespace
{

class Buffer final : public ComObject<ID3DXBuffer>
{
public:
    explicit Buffer(DWORD size) : bytes_(size, 0) {}

    LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

private:
    std::vector<BYTE> bytes_;
};

} // namespace
} // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer)
        return D3DERR_INVALIDCALL;
    *ppBuffer = nullptr;
    try
    {
        *ppBuffer = new platform::d3dx9::Buffer(NumBytes);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
