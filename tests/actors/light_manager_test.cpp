// The light manager without a device: the lantern and lamp lights it makes, where a lamp sits and shines on a
// carrier's head, the helmet's scale, and the counts that give carriers.
#include "actors/zib_fixture.h"
#include "actors/zmvoLightManager.h"
#include "shell/zmvoScreenMetrics.h"

#include <cmath>
#include <cstring>

namespace
{
using zib_test::ZibTest;

// Each channel is compared exactly and on its own, so a failure shows which component is off, and
// the label tells which light it came from.
void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
    EXPECT_EQ(c.a, a) << what;
}

// The lantern is read from a newly constructed manager, while the lamps come from a static
// function that needs none. One table covers all three, since they differ only in type,
// attenuation, cone angle and position.
TEST(LightManager, TheLanternLightAndTheSpotAndPointLampsHaveTheirFields)
{
    zmvoLightManager lights;
    struct Case
    {
        const char* what;
        D3DLIGHT9 light;
        D3DLIGHTTYPE type;
        float attenuation1, attenuation2, phi;
        Vec3 position;
    };
    const Case cases[] = {
        {"lantern", lights.m_light0, D3DLIGHT_POINT, 0.001f, 0.0002f, 1.9f, Vec3(0, 0, 0)},
        {"spot lamp", zmvoLightManager::LampLight(true, Vec3(1, 2, 3)), D3DLIGHT_SPOT, 0.0f, 0.0001f, 1.0f,
         Vec3(1, 2, 3)},
        {"point lamp", zmvoLightManager::LampLight(false, Vec3(-4, 0, 9)), D3DLIGHT_POINT, 0.001f, 0.0002f, 1.9f,
         Vec3(-4, 0, 9)},
    };
    for (const Case& c : cases)
    {
        const D3DLIGHT9& l = c.light;
        EXPECT_EQ(l.Type, c.type) << c.what;
        ExpectColour(l.Diffuse, 1, 1, 1, 0, c.what);
        ExpectColour(l.Specular, 0, 0, 0, 0, c.what);
        ExpectColour(l.Ambient, 1, 1, 1, 0, c.what);
        EXPECT_EQ(Vec3(l.Position.x, l.Position.y, l.Position.z), c.position) << c.what;
        // The spot lamp has no aim yet either; its direction stays zero until PlaceLamp sets it.
        EXPECT_EQ(Vec3(l.Direction.x, l.Direction.y, l.Direction.z), Vec3(0, 0, 0)) << c.what;
        EXPECT_EQ(l.Range, 2400.0f) << c.what;
        EXPECT_EQ(l.Falloff, 1.0f) << c.what;
        EXPECT_EQ(l.Attenuation0, 0.0f) << c.what;
        // Direct3D divides brightness by a0 + a1*d + a2*d*d. At 100 units the point lights divide
        // by 0.1 + 2 = 2.1, the spot lamp by 1.
        EXPECT_EQ(l.Attenuation1, c.attenuation1) << c.what;
        EXPECT_EQ(l.Attenuation2, c.attenuation2) << c.what;
        EXPECT_EQ(l.Theta, 0.0f) << c.what;
        EXPECT_EQ(l.Phi, c.phi) << c.what;
    }
    EXPECT_TRUE(lights.m_bPlainDraw);
    EXPECT_EQ(lights.m_vMavoPosition, Vec3(0, 0, 0));
    EXPECT_TRUE(lights.m_mapLamps.empty());
}

// PlaceLamp takes the point (40, 40, 0) through head first, then world. With the head raised by 10
// and a carrier scaled by 3 that gives (120, 150, 0); the other order would give (120, 130, 0).
// The direction loses the scale because it is normalised.
TEST(LightManager, TheLampSitsAt40_40OfTheHeadAndShinesAlongItsYAxisMadeUnit)
{
    struct Case
    {
        const char* what;
        D3DXMATRIX head, world;
        Vec3 position, direction;
    };
    D3DXMATRIX identity, moved, turned, scaled, head, zero;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&moved, 100, 0, 50);
    D3DXMatrixRotationZ(&turned, -1.57079632679f); // the head's y axis onto world +x
    D3DXMatrixScaling(&scaled, 3, 3, 3);
    D3DXMatrixTranslation(&head, 0, 10, 0);
    std::memset(&zero, 0, sizeof(zero));
    // With w kept at 1 this matrix sends every point to the origin, and the carrier's move still
    // applies afterwards. The y axis shrinks to zero length and cannot be normalised, hence the
    // expected fallback of straight down.
    zero._44 = 1.0f;
    const Case cases[] = {
        {"at the origin", identity, identity, Vec3(40, 40, 0), Vec3(0, 1, 0)},
        {"moved", identity, moved, Vec3(140, 40, 50), Vec3(0, 1, 0)},
        {"head raised, carrier scaled", head, scaled, Vec3(120, 150, 0), Vec3(0, 1, 0)},
        {"head turned", turned, identity, Vec3(40, -40, 0), Vec3(1, 0, 0)},
        {"a pose that folds the head away shines down", zero, moved, Vec3(100, 0, 50), Vec3(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        // A new light for each case keeps a position or direction from the previous case from
        // hiding one that was not written.
        D3DLIGHT9 light = zmvoLightManager::LampLight(true, Vec3(0, 0, 0));
        zmvoLightManager::PlaceLamp(c.head, c.world, &light);
        EXPECT_NEAR(light.Position.x, c.position.x, 1e-4f) << c.what;
        EXPECT_NEAR(light.Position.y, c.position.y, 1e-4f) << c.what;
        EXPECT_NEAR(light.Position.z, c.position.z, 1e-4f) << c.what;
        EXPECT_NEAR(light.Direction.x, c.direction.x, 1e-5f) << c.what;
        EXPECT_NEAR(light.Direction.y, c.direction.y, 1e-5f) << c.what;
        EXPECT_NEAR(light.Direction.z, c.direction.z, 1e-5f) << c.what;
    }
}

// The scale is 768 / (22 * radius), so a radius of 0.5 gives 768 / 11, about 69.8, whatever the
// screen height.
TEST(LightManager, HelmetScaleIs768Over22RadiiOnEveryScreenAndOneWithoutExtent)
{
    // The carrier's own scale follows the screen; the helmet on its head keeps the size it has on 768 lines.
    for (float height : {768.0f, 1080.0f, 1440.0f})
    {
        m_fScreenHeight = height;
        EXPECT_FLOAT_EQ(zmvoLightManager::HelmetScale(0.5f), 768.0f / 11.0f) << height;
    }
    // The loop leaves the shared screen height at 1440, so the standard screen is put back before
    // anything else relies on it.
    zmvo_test::use_standard_screen();
    EXPECT_EQ(zmvoLightManager::HelmetScale(0.0f), 1.0f);
    EXPECT_EQ(zmvoLightManager::HelmetScale(-2.0f), 1.0f);
}

// The order of the counts matters: 7 after 1 shows that a new set replaces the old one, 8 after 7
// that a refused count also clears the lamps, and the closing 3 leaves carriers for the update
// checks below.
TEST_F(ZibTest, OnlyCountsOf1To7GiveCarriersEachWithItsOwnSpotLampAtItsPlace)
{
    zmvoLightManager lights;
    const std::pair<int, size_t> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {7, 7}, {8, 0}, {3, 3}};
    for (const auto& c : cases)
    {
        lights.CreateLamps(nullptr, c.first, true);
        // This has to stop the test on a mismatch, because the code after the loop dereferences
        // begin() and needs a lamp there.
        ASSERT_EQ(lights.m_mapLamps.size(), c.second) << c.first;
        for (const auto& lamp : lights.m_mapLamps)
        {
            // A new lamp starts at the carrier's own position; the 40, 40 offset on the head
            // appears only after Update.
            const Vec3 p = lamp.first->GetPosition();
            EXPECT_EQ(lamp.second.Type, D3DLIGHT_SPOT);
            EXPECT_EQ(Vec3(lamp.second.Position.x, lamp.second.Position.y, lamp.second.Position.z), p);
            EXPECT_EQ(lamp.first->m_fHalfWidth, 512.0f);
            EXPECT_EQ(lamp.first->m_fHalfDepth, 384.0f);
        }
    }
    // The carriers update like any Zib; each lamp stands on its carrier's head under the world matrix of the last
    // draw (without a device, the one the carrier was made with).
    const Vec3 before = lights.m_mapLamps.begin()->first->GetPosition();
    for (int i = 0; i < 5; ++i)
        lights.Update(0.0f, 1.2f);
    for (const auto& lamp : lights.m_mapLamps)
    {
        const D3DXMATRIX& w = lamp.first->m_matWorld;
        // This is (40, 40, 0) times the world matrix written out for row vectors. No head matrix
        // enters, so the check expects the head to be at identity here.
        EXPECT_NEAR(lamp.second.Position.x, 40.0f * w._11 + 40.0f * w._21 + w._41, 1e-3f);
        EXPECT_NEAR(lamp.second.Position.z, 40.0f * w._13 + 40.0f * w._23 + w._43, 1e-3f);
        EXPECT_NEAR(std::hypot(std::hypot(lamp.second.Direction.x, lamp.second.Direction.y), lamp.second.Direction.z),
                    1.0f, 1e-5f);
    }
    // Both begin() calls mean the same carrier only while Update neither adds nor removes entries.
    EXPECT_NE(lights.m_mapLamps.begin()->first->GetPosition(), before);
    lights.ReleaseLamps();
    EXPECT_TRUE(lights.m_mapLamps.empty());
}

} // namespace
