// D3DX's refusals: each returns the API's failure value and, when PLATFORM_TRACE lists "d3dx9", says on standard
// error which call refused and why.
#pragma once

#include <d3d9.h>

namespace platform::d3dx9
{

// `method` names the call ("ID3DXSprite::Draw", "D3DXCreateTexture"); `why` is a printf format. Any thread; never
// changes the last error.
HRESULT refuse(HRESULT result, const char* method, const char* why, ...) __attribute__((format(printf, 3, 4)));
HRESULT invalid_call(const char* method, const char* why, ...) __attribute__((format(printf, 2, 3)));

} // namespace platform::d3dx9
