// Moving pictures in and out of device textures, level by level, through LockRect.
#include "d3dx9/texture_io.h"

#include "d3dx9/refuse.h"

#include <cstring>

namespace platform::d3dx9
{

// Copies 32-bit texels between pictures and one locked texture level, a row at a time, because the
// locked memory has its own row stride. Both directions release a successful lock before
// returning, including when the lock delivers no memory, which they report through invalid_call.
HRESULT upload_level(IDirect3DTexture9* texture, UINT level, const image::Image& picture)
{
    D3DLOCKED_RECT locked;
    const HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    if (!locked.pBits)
    {
        texture->UnlockRect(level);
        return invalid_call("upload_level", "level %u locked without texels", level);
    }
    // Pitch counts bytes and may exceed width * 4: with width 100 and Pitch 512, row 2 starts at
    // byte 1024 in the texture but at texel 200 in argb.
    for (uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch,
                    &picture.argb[size_t(y) * picture.width], size_t(picture.width) * 4);
    return texture->UnlockRect(level);
}

HRESULT read_level0(IDirect3DTexture9* texture, image::Image& picture)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked;
    hr = texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    picture.width = desc.Width;
    picture.height = desc.Height;
    picture.has_alpha = true;
    // Sized before the copy, so a lock without texels leaves a zero-filled picture behind.
    picture.argb.assign(size_t(desc.Width) * desc.Height, 0);
    if (locked.pBits)
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&picture.argb[size_t(y) * desc.Width],
                        static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch, size_t(desc.Width) * 4);
    texture->UnlockRect(0);
    return locked.pBits ? D3D_OK : invalid_call("read_level0", "level 0 locked without texels");
}

} // namespace platform::d3dx9
