// FVF decoding, without a display.
#include "d3d9/vertex_layout.h"

#include <gtest/gtest.h>

// FVF layouts: sizes and element offsets (position, blend betas, normal, diffuse, texture coordinates).
TEST(FvfLayout, SizesAndOffsets)
{
    using platform::d3d9::decode_fvf;
    EXPECT_EQ(36u, decode_fvf(0x152).size);
    EXPECT_EQ(24, decode_fvf(0x152).diffuse_offset);
    EXPECT_EQ(28, decode_fvf(0x152).texcoord_offset[0]);
    EXPECT_EQ(32u, decode_fvf(0x112).size);
    EXPECT_EQ(24, decode_fvf(0x112).texcoord_offset[0]);
    auto skin = decode_fvf(0x1116);
    EXPECT_EQ(36u, skin.size);
    EXPECT_EQ(12, skin.indices_offset);
    EXPECT_EQ(0, skin.weight_count);
    EXPECT_EQ(16, skin.normal_offset);
    EXPECT_EQ(28, skin.texcoord_offset[0]);
    EXPECT_EQ(24u, decode_fvf(0x012).size);
}
