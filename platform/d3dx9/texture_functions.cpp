// D3DX texture creation, loading and saving: pictures decoded and shaped on the CPU, then written into a device
// texture level by level.
#include "common/no_exceptions.h"
#include "common/regular_file.h"
#include "d3dx9/image/image.h"
#include "d3dx9/refuse.h"
#include "d3dx9/texture_io.h"
#include "d3dx9/texture_pixels.h"
#include "win32/kernel/path.h"

#include <cstdio>

#include <d3dx9tex.h>

using platform::d3dx9::build_mip_chain;
using platform::d3dx9::filter_from_d3dx;
using platform::d3dx9::invalid_call;
using platform::d3dx9::kMaxTextureSide;
using platform::d3dx9::refuse;
using platform::d3dx9::resolve_levels;
using platform::d3dx9::resolve_side;
using platform::d3dx9::upload_level;
using platform::d3dx9::image::kMaxImageSide;
using platform::win32::native_path;
namespace image = platform::d3dx9::image;

namespace
{

// The largest picture file the loaders read: a 32-bit bitmap of the largest side the decoders take, with room for
// its headers. Anything longer cannot be a picture they could decode.
constexpr size_t kMaxPictureFileBytes = size_t(kMaxImageSide) * kMaxImageSide * 4 + (size_t(1) << 20);

// The file's bytes, from a regular file only (a FIFO or a folder named as the picture is refused, never waited
// for or thrown about).
bool read_whole_file(const char* path, std::vector<uint8_t>& bytes)
{
    return path && platform::common::read_regular_file(native_path(path), kMaxPictureFileBytes, bytes);
}

// Runs an entry point's body so that no C++ exception leaves the layer: a failed allocation becomes the API's
// out-of-memory result, anything else a plain failure.
template <typename Body> HRESULT without_exceptions(Body&& body) noexcept
{
    return platform::common::without_exceptions(
        body, [](bool out_of_memory) -> HRESULT { return out_of_memory ? E_OUTOFMEMORY : E_FAIL; });
}

D3DXIMAGE_INFO image_info_of(const image::ImageInfo& picture)
{
    D3DXIMAGE_INFO info;
    info.Width = picture.width;
    info.Height = picture.height;
    info.Depth = 1;
    info.MipLevels = 1;
    info.Format = picture.has_alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    info.ResourceType = D3DRTYPE_TEXTURE;
    info.ImageFileFormat = picture.format == image::FileFormat::Jpeg  ? D3DXIFF_JPG
                           : picture.format == image::FileFormat::Png ? D3DXIFF_PNG
                                                                      : D3DXIFF_BMP;
    return info;
}

// A texture of the given size and level count, its levels filled from level 0 and its mip chain.
HRESULT make_texture(const char* method, IDirect3DDevice9* device, const image::Image& level0, UINT levels, DWORD usage,
                     D3DPOOL pool, DWORD mip_filter, IDirect3DTexture9** out)
{
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr =
        device->CreateTexture(level0.width, level0.height, levels, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr);
    if (FAILED(hr) || !texture)
        return refuse(FAILED(hr) ? hr : D3DERR_INVALIDCALL, method, "the device makes no %ux%u texture", level0.width,
                      level0.height);
    hr = upload_level(texture, 0, level0);
    // The mip filter's D3DX_DEFAULT is the box filter, which is our area filter on halved sizes. Each level is
    // made from the one above and uploaded before the next, so that only one of them is held beside the texture.
    const platform::d3dx9::Filter filter =
        mip_filter == D3DX_DEFAULT ? platform::d3dx9::Filter::Area : filter_from_d3dx(mip_filter);
    image::Image above;
    for (UINT level = 1; level < levels && SUCCEEDED(hr); ++level)
    {
        std::vector<image::Image> next = build_mip_chain(level == 1 ? level0 : above, 2, filter);
        above = std::move(next[0]);
        hr = upload_level(texture, level, above);
    }
    if (FAILED(hr))
    {
        texture->Release();
        return refuse(hr, method, "the texture's levels cannot be written");
    }
    *out = texture;
    return D3D_OK;
}

// A side the device can take: larger requests are brought down to its limit, as D3DX fits a texture to the
// device's capabilities.
uint32_t fit_side(uint32_t side, DWORD device_limit)
{
    if (device_limit == 0 || side <= device_limit)
        return side;
    return device_limit;
}

// Loads a texture from the picture file in data. owned, when given, holds those bytes and is emptied as soon as the
// picture is decoded, so that a large file is not kept beside its texture.
HRESULT load_texture(const char* method, IDirect3DDevice9* device, const void* data, size_t size, UINT width,
                     UINT height, UINT levels, DWORD usage, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                     D3DCOLOR colour_key, D3DXIMAGE_INFO* info, IDirect3DTexture9** out,
                     std::vector<uint8_t>* owned = nullptr)
{
    // The size first, from the headers: the texture's size follows from it, and the picture is decoded no larger
    // than that texture needs.
    image::ImageInfo header;
    std::string error;
    if (!image::read_image_info(data, size, header, error))
        return refuse(D3DXERR_INVALIDDATA, method, "the picture's header does not read: %s", error.c_str());
    D3DCAPS9 caps{};
    const bool limited = SUCCEEDED(device->GetDeviceCaps(&caps));
    const UINT w = fit_side(resolve_side(width, header.width), limited ? caps.MaxTextureWidth : 0);
    const UINT h = fit_side(resolve_side(height, header.height), limited ? caps.MaxTextureHeight : 0);
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide)
        return invalid_call(method, "size %ux%u is not within 1 to %u", w, h, kMaxTextureSide);
    image::Image picture;
    if (!image::decode_image(data, size, picture, error, w, h))
        return refuse(D3DXERR_INVALIDDATA, method, "the picture does not decode: %s", error.c_str());
    if (owned)
        std::vector<uint8_t>().swap(*owned);
    if (info)
        *info = image_info_of(header);
    // The key is compared with the file's own texels, before any filtering blends them with their neighbours.
    platform::d3dx9::apply_colour_key(picture, colour_key);
    if (picture.width == w && picture.height == h)
        return make_texture(method, device, picture, resolve_levels(levels, w, h), usage, pool, mip_filter, out);
    image::Image level0 = resample(picture, w, h, filter_from_d3dx(filter));
    picture = image::Image{};
    return make_texture(method, device, level0, resolve_levels(levels, w, h), usage, pool, mip_filter, out);
}

HRESULT save_texture(const char* method, LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                     IDirect3DBaseTexture9* pSrcTexture)
{
    auto* texture = static_cast<IDirect3DTexture9*>(pSrcTexture);
    image::Image picture;
    HRESULT hr = platform::d3dx9::read_level0(texture, picture);
    if (FAILED(hr))
        return refuse(hr, method, "level 0 cannot be read");

    std::vector<uint8_t> bytes;
    std::string error;
    bool encoded = false;
    switch (DestFormat)
    {
    case D3DXIFF_JPG:
        encoded = image::encode_jpeg(picture, 90, bytes, error);
        break;
    case D3DXIFF_PNG:
        encoded = image::encode_png(picture, bytes, error);
        break;
    default:
        encoded = image::encode_bmp(picture, bytes, error);
        break;
    }
    if (!encoded)
        return refuse(E_FAIL, method, "the picture does not encode: %s", error.c_str());
    // Written beside the target and renamed over it, so that a failed write never leaves half a picture.
    const std::string path = native_path(pDestFile);
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return refuse(E_FAIL, method, "\"%s\" cannot be opened for writing", temporary.c_str());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return refuse(E_FAIL, method, "\"%s\" cannot be written", path.c_str());
    }
    return D3D_OK;
}

} // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    static const char* const kMethod = "D3DXGetImageInfoFromFileInMemory";
    if (!pSrcData || !pSrcInfo)
        return invalid_call(kMethod, "NULL %s", pSrcData ? "information pointer" : "data");
    return without_exceptions([&] {
        // The headers are enough: no pixel is decoded for the size.
        image::ImageInfo header;
        std::string error;
        if (!image::read_image_info(pSrcData, SrcDataSize, header, error))
            return refuse(D3DXERR_INVALIDDATA, kMethod, "the picture's header does not read: %s", error.c_str());
        *pSrcInfo = image_info_of(header);
        return D3D_OK;
    });
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    static const char* const kMethod = "D3DXGetImageInfoFromFileA";
    if (!pSrcFile || !pSrcInfo)
        return invalid_call(kMethod, "NULL %s", pSrcFile ? "information pointer" : "file name");
    return without_exceptions([&] {
        std::vector<uint8_t> bytes;
        if (!read_whole_file(pSrcFile, bytes))
            return refuse(D3DXERR_INVALIDDATA, kMethod, "\"%s\" cannot be read", pSrcFile);
        return D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), pSrcInfo);
    });
}

HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT, D3DPOOL Pool, IDirect3DTexture9** ppTexture)
{
    static const char* const kMethod = "D3DXCreateTexture";
    if (ppTexture)
        *ppTexture = nullptr;
    if (!pDevice || !ppTexture)
        return invalid_call(kMethod, "NULL %s", pDevice ? "texture pointer" : "device");
    // Exact sizes, no rounding: the atlases compute texel positions from the size they asked for.
    const UINT w = Width == 0 ? 1 : Width, h = Height == 0 ? 1 : Height;
    if (w > kMaxTextureSide || h > kMaxTextureSide)
        return invalid_call(kMethod, "size %ux%u is above %u", w, h, kMaxTextureSide);
    return without_exceptions([&] {
        image::Image blank;
        blank.width = w;
        blank.height = h;
        blank.argb.assign(size_t(w) * h, 0);
        // Every format is made as A8R8G8B8, the only one this layer's textures have.
        return make_texture(kMethod, pDevice, blank, resolve_levels(MipLevels, w, h), Usage, Pool, D3DX_FILTER_BOX,
                            ppTexture);
    });
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT,
                                                   D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                   D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                   IDirect3DTexture9** ppTexture)
{
    static const char* const kMethod = "D3DXCreateTextureFromFileInMemoryEx";
    if (ppTexture)
        *ppTexture = nullptr;
    if (!pDevice || !pSrcData || !ppTexture)
        return invalid_call(kMethod, "NULL %s", !pDevice ? "device" : !pSrcData ? "data" : "texture pointer");
    if (SrcDataSize == 0)
        return invalid_call(kMethod, "no bytes of data");
    return without_exceptions([&] {
        return load_texture(kMethod, pDevice, pSrcData, SrcDataSize, Width, Height, MipLevels, Usage, Pool, Filter,
                            MipFilter, ColorKey, pSrcInfo, ppTexture);
    });
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    static const char* const kMethod = "D3DXCreateTextureFromFileExA";
    if (ppTexture)
        *ppTexture = nullptr;
    if (!pDevice || !pSrcFile || !ppTexture)
        return invalid_call(kMethod, "NULL %s", !pDevice ? "device" : !pSrcFile ? "file name" : "texture pointer");
    (void)Format;
    (void)pPalette;
    return without_exceptions([&] {
        std::vector<uint8_t> bytes;
        if (!read_whole_file(pSrcFile, bytes) || bytes.empty())
            return refuse(D3DXERR_INVALIDDATA, kMethod, "\"%s\" cannot be read or is empty", pSrcFile);
        return load_texture(kMethod, pDevice, bytes.data(), bytes.size(), Width, Height, MipLevels, Usage, Pool, Filter,
                            MipFilter, ColorKey, pSrcInfo, ppTexture, &bytes);
    });
}

HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY*)
{
    static const char* const kMethod = "D3DXSaveTextureToFileA";
    if (!pDestFile || !pSrcTexture)
        return invalid_call(kMethod, "NULL %s", pDestFile ? "texture" : "file name");
    if (DestFormat != D3DXIFF_JPG && DestFormat != D3DXIFF_BMP && DestFormat != D3DXIFF_PNG)
        return invalid_call(kMethod, "file format %d: only JPEG, BMP and PNG are written", (int)DestFormat);
    if (pSrcTexture->GetType() != D3DRTYPE_TEXTURE)
        return invalid_call(kMethod, "resource type %d is no texture", (int)pSrcTexture->GetType());
    return without_exceptions([&] { return save_texture(kMethod, pDestFile, DestFormat, pSrcTexture); });
}
