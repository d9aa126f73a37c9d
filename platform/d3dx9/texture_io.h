// Texture uploads and read-backs through the device's public texture interface.
#pragma once

#include "d3dx9/image/image.h"
#include <d3d9.h>

#include <string>
#include <vector>

namespace platform::d3dx9
{

// The largest side this layer asks the device for.
constexpr UINT kMaxTextureSide = 16384;

// Writes a picture into one level of an A8R8G8B8 texture (sizes must match the level).
HRESULT upload_level(IDirect3DTexture9* texture, UINT level, const image::Image& picture);

// Reads level 0 back as a picture.
HRESULT read_level0(IDirect3DTexture9* texture, image::Image& picture);

} // namespace platform::d3dx9
