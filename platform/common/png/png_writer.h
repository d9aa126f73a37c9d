// The PNG encoder behind common::write_png: the one place the layer includes libpng for writing.
#pragma once

#include "common/image_io.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::common::png
{

// Encodes a checked, non-empty picture whose rows lie `stride` texels apart; RGBA when keep_alpha, else RGB.
// May throw std::bad_alloc; write_png turns that into a failure.
bool encode_png(const ArgbRows& picture, std::size_t stride, bool keep_alpha, std::vector<uint8_t>* out,
                std::string* error);

} // namespace platform::common::png
