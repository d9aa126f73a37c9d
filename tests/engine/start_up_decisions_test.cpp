// Start-up decisions taken from the caps and the settings alone.
#include "engine/zmvoEngine.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{

// The floors are pixel shader 1.1 and vertex shader 2.0: the second row meets both exactly, and
// later rows miss one at a time.
TEST(VertexProcessing, ChosenFromTheCapsWithTheShaderFloors)
{
    struct Case
    {
        const char* what;
        DWORD vertex_processing_caps;
        // Direct3D version tokens carry the major and minor numbers in the low two bytes, so
        // 0xFFFF0101 is pixel shader 1.1.
        DWORD pixel_shader;
        DWORD vertex_shader;
        // 0 is expected when hardware processing is there but a shader falls short; there is no
        // fall back to software.
        DWORD behaviour;
    };
    const Case cases[] = {
        {"no vertex processing: software, no shader test", 0, 0, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"hardware with pixel 1.1 and vertex 2.0", 0x13B, 0xFFFF0101u, 0xFFFE0200u,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"hardware with pixel 3.0 and vertex 3.0", 0x13B, 0xFFFF0300u, 0xFFFE0300u,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"pixel shader 1.0 falls short", 0x13B, 0xFFFF0100u, 0xFFFE0300u, 0},
        {"vertex shader 1.1 falls short", 0x13B, 0xFFFF0101u, 0xFFFE0101u, 0},
        // Compared as unsigned numbers: a missing version token (0) is below every floor.
        {"no pixel shaders", 0x13B, 0, 0xFFFE0300u, 0},
    };
    for (const Case& c : cases)
    {
        D3DCAPS9 caps;
        // Zeroed so that no case depends on indeterminate values in the other caps.
        std::memset(&caps, 0, sizeof caps);
        caps.VertexProcessingCaps = c.vertex_processing_caps;
        caps.PixelShaderVersion = c.pixel_shader;
        caps.VertexShaderVersion = c.vertex_shader;
        EXPECT_EQ(zmvoEngine::ChooseVertexProcessing(caps), c.behaviour) << c.what;
    }
}

TEST(LightsNumber, ClampedToTheSevenLamps)
{
    // Both ends pass unchanged; 9 comes down to 7 and -3 up to 0.
    const std::pair<int, int> cases[] = {{9, 7}, {-3, 0}, {0, 0}, {4, 4}, {7, 7}};
    for (const auto& [setting, lamps] : cases)
        EXPECT_EQ(zmvoEngine::ClampLightsNumber(setting), lamps) << setting;
}

} // namespace
