// The overview view start-up sets: straight down onto the desktop plane from the screen's height, the screen's
// top towards +z, so that world x and z are screen x and y about the centre.
#include "engine/zmvoEngine.h"
#include "shell/zmvoScreenMetrics.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

namespace
{

TEST(OverviewView, LooksStraightDownFromTheScreensHeightWithTheTopTowardsPlusZ)
{
    struct Case
    {
        const char* name;
        float screen_height;
        D3DXVECTOR3 world;
        D3DXVECTOR3 view; // x right, y up, z away from the eye
    };
    const Case cases[] = {
        {"the centre of the desktop", 768.0f, {0, 0, 0}, {0, 0, 768}},
        {"right on the desktop", 768.0f, {100, 0, 0}, {100, 0, 768}},
        {"towards the screen's top", 768.0f, {0, 0, 50}, {0, 50, 768}},
        {"a corner of a 1080-line screen", 1080.0f, {-960, 0, -540}, {-960, -540, 1080}},
        {"above the desktop, nearer the eye", 768.0f, {10, 300, -20}, {10, -20, 468}},
    };
    const float saved = m_fScreenHeight;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_fScreenHeight = c.screen_height;
        const D3DXMATRIX view = zmvoEngine::OverviewView();
        D3DXVECTOR3 seen;
        D3DXVec3TransformCoord(&seen, &c.world, &view);
        EXPECT_NEAR(seen.x, c.view.x, 1e-3f);
        EXPECT_NEAR(seen.y, c.view.y, 1e-3f);
        EXPECT_NEAR(seen.z, c.view.z, 1e-3f);
    }
    m_fScreenHeight = saved;
}

} // namespace
