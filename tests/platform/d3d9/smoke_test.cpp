/*
 * Clears a window and checks one pixel read back.
 */
#include "support/d3d9_fixture.h"

using namespace zmvo_test;

TEST(Smoke, ClearShowsColour)
{
    D3D9Window w;
    ASSERT_TRUE(w.open(64, 64));
    w.device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0);
    w.read();
    // The clear colour is ARGB, so 0x33 is red.
    EXPECT_TRUE(near_rgb(w.rgb(3, 3), Rgb{0x33, 0x66, 0x99}, 0));
}
