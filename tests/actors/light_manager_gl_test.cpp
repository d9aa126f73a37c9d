// The light manager on a real device: which device lights its lamps enable, set and switch off, in map order, the
// helmet it loads, and a frame of carriers with their helmets and lamps drawn.
#include "actors/zmvoLightManager.h"
#include "actors/zmvoZib.h"
#include "models/zmvoSkinnedMesh.h"
#include "support/desktop_world.h"
#include "support/suite_device.h"

#include <cmath>
#include <vector>

namespace
{

// Reads the enable flag of lights 0 to 7, so the index in the result is the light's number and a
// whole row can be compared at once. The flag starts FALSE, so a query that fails without writing
// it counts as off.
std::vector<bool> Enabled(IDirect3DDevice9* device)
{
    std::vector<bool> on;
    for (DWORD i = 0; i < 8; ++i)
    {
        BOOL enabled = FALSE;
        device->GetLightEnable(i, &enabled);
        on.push_back(enabled != FALSE);
    }
    return on;
}

// Each test gets its own manager, while the device comes from the base class and is reached
// through window_.
class LightManagerDevice : public zmvo_test::SuiteDevice
{
  protected:
    void TearDown() override
    {
        // The release must come first: once the manager has forgotten the device, releasing the
        // lamps no longer switches their lights off.
        lights_.ReleaseLamps();
        lights_.ForgetDevice();
    }
    zmvoLightManager lights_;
};

TEST_F(LightManagerDevice, LampsEnableLights1ToCountAndTheLanternLight0)
{
    IDirect3DDevice9* device = window_->device();
    struct Case
    {
        int count;
        std::vector<bool> on;
    };
    // A count of n turns on light 0 and lights 1 to n, so 7 is the most that fits. The order of
    // the rows matters: nothing is released between them, so the row for 1 after the one for 7
    // also proves that CreateLamps turns lights 2 to 7 off again.
    const Case cases[] = {
        {3, {true, true, true, true, false, false, false, false}},
        {7, {true, true, true, true, true, true, true, true}},
        {1, {true, true, false, false, false, false, false, false}},
        {8, {true, false, false, false, false, false, false, false}}, // out of range: the lantern alone
        {0, {true, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        lights_.CreateLamps(device, c.count, true);
        EXPECT_EQ(Enabled(device), c.on) << c.count;
    }
    lights_.ReleaseLamps();
    EXPECT_EQ(Enabled(device), std::vector<bool>(8, false));
}

TEST_F(LightManagerDevice, UpdateHandsLampIOfTheMapToLightIAndTheLanternToLight0)
{
    IDirect3DDevice9* device = window_->device();
    lights_.CreateLamps(device, 4, true);
    ASSERT_EQ(lights_.m_mapLamps.size(), 4u);
    ASSERT_NE(lights_.m_pHelmetMesh, nullptr);
    EXPECT_TRUE(std::isfinite(lights_.m_fHelmetScale));
    EXPECT_GT(lights_.m_fHelmetScale, 0.0f);
    // Set after CreateLamps, so finding these numbers on the device shows that Update hands the
    // lantern over.
    lights_.m_light0.Position = {12.0f, 34.0f, 56.0f};
    lights_.Update(0.0f, 1.2f);
    // Light 0 is the lantern's, so the lamps count from 1. The loop walks the manager's own map
    // and so relies on no particular carrier coming first.
    DWORD i = 1;
    for (const auto& lamp : lights_.m_mapLamps)
    {
        D3DLIGHT9 set;
        ASSERT_EQ(device->GetLight(i, &set), D3D_OK);
        EXPECT_EQ(set.Type, D3DLIGHT_SPOT);
        EXPECT_EQ(set.Position.x, lamp.second.Position.x) << i;
        EXPECT_EQ(set.Position.z, lamp.second.Position.z) << i;
        EXPECT_NEAR(std::sqrt(set.Direction.x * set.Direction.x + set.Direction.y * set.Direction.y +
                              set.Direction.z * set.Direction.z),
                    1.0f, 1e-5f)
            << i;
        // On the head: above the floor, within a Zib's reach of the carrier.
        const Vec3 p = lamp.first->GetPosition();
        EXPECT_GT(set.Position.y, 0.0f) << i;
        // The distance is measured on the floor plane, x and z only; the height has its own check.
        EXPECT_LT(std::hypot(set.Position.x - p.x, set.Position.z - p.z), 60.0f) << i;
        ++i;
    }
    D3DLIGHT9 lantern;
    ASSERT_EQ(device->GetLight(0, &lantern), D3D_OK);
    EXPECT_EQ(lantern.Position.x, 12.0f);
    EXPECT_EQ(lantern.Position.y, 34.0f);
    EXPECT_EQ(lantern.Type, D3DLIGHT_POINT);
}

TEST_F(LightManagerDevice, AfterForgettingTheDeviceTheReleaseTouchesItNoMore)
{
    IDirect3DDevice9* device = window_->device();
    lights_.CreateLamps(device, 2, true);
    // The reverse of TearDown's order: the release still empties the map, but lights 0 to 2 stay
    // on.
    lights_.ForgetDevice();
    lights_.ReleaseLamps();
    EXPECT_TRUE(lights_.m_mapLamps.empty());
    const std::vector<bool> on = Enabled(device);
    EXPECT_TRUE(on[0] && on[1] && on[2]) << "the lights were switched off on a forgotten device";
}

TEST_F(LightManagerDevice, CarriersAndTheirHelmetsAreDrawnLitInTheOverview)
{
    IDirect3DDevice9* device = window_->device();
    zmvo_test::use_overview(device);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    lights_.CreateLamps(device, 3, true);
    // Into the middle of the screen, facing different ways, where the overview sees them whole.
    float x = -200.0f;
    // The three carriers land at x -200, 0 and 200, before Update runs, so that it works from the
    // new places.
    for (auto& lamp : lights_.m_mapLamps)
    {
        lamp.first->SetPosition(Vec3(x, 0.0f, 0.0f));
        x += 200.0f;
    }
    lights_.m_bPlainDraw = false;
    lights_.Update(0.0f, 1.2f);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    lights_.Render();
    device->EndScene();
    window_->read();
    // Saved before the counts, so the picture is there to look at when one fails.
    window_->save_png("light-manager-carriers.png");
    // Each carrier covers pixels around its place on the screen (x -200, 0, 200 of 1024 across 256 pixels).
    for (int column : {78, 128, 178})
    {
        // Counts non-black pixels, alpha masked off, in a band 31 wide and 60 high. A column is
        // 128 + x / 4, so x -200 gives 78, and neighbouring bands do not overlap.
        int drawn = 0;
        for (UINT y = 66; y < 126; ++y)
            for (int dx = -15; dx <= 15; ++dx)
                if (window_->pixel(UINT(column + dx), y) & 0xFFFFFF)
                    ++drawn;
        EXPECT_GT(drawn, 20) << "nothing drawn around column " << column;
    }
}

} // namespace
