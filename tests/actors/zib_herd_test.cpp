// The herd: its size from "Additional Zib Number", bounded to the dialog's range; the order its Zibs are updated
// and registered in; and the claims of Zibs updated in one frame.
#include "actors/zib_fixture.h"
#include "actors/zmvoZibGoToIconState.h"
#include "actors/zmvoZibHerd.h"
#include "engine/zmvoEngine.h"
#include "shell/zmvoSettings.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using zib_test::ZibTest;

TEST(ZibHerdBound, AdditionalZibNumberIsBoundedToTheDialogsRange)
{
    const std::pair<int, int> cases[] = {{INT_MIN, 0}, {-3, 0},  {0, 0},   {1, 1},
                                         {16, 16},     {50, 50}, {51, 50}, {INT_MAX, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(zmvoZibHerd::BoundedZibNumber(c.first), c.second) << c.first;
}

// The program's settings read again from a settings file holding `line`; the file goes with the object and the
// settings are the defaults again.
class SettingsFile
{
  public:
    explicit SettingsFile(const std::string& line)
    {
        std::ofstream(swSettings->GetIniFile()) << "[zibnmavo]\n" << line << "\n";
        swSettings->Load();
    }
    ~SettingsFile()
    {
        std::remove(swSettings->GetIniFile());
        swSettings->Load();
    }
};

TEST_F(ZibTest, TheHerdHoldsTheBoundedNumberOfZibsEachWithTheScreensWalkArea)
{
    const std::pair<const char*, size_t> cases[] = {{"Additional Zib Number=0", 0},
                                                    {"Additional Zib Number=-4", 0},
                                                    {"Additional Zib Number=3", 3},
                                                    {"Additional Zib Number=2000000000", 50}};
    for (const auto& c : cases)
    {
        SettingsFile settings(c.first);
        zmvoZibHerd herd(nullptr);
        EXPECT_TRUE(herd.m_bPlainDraw);
        ASSERT_EQ(herd.m_vZibs.size(), c.second) << c.first;
        for (zmvoZib* zib : herd.m_vZibs)
        {
            EXPECT_EQ(zib->m_fHalfWidth, 512.0f);
            EXPECT_EQ(zib->m_fHalfDepth, 384.0f);
        }
        // An empty herd updates and draws nothing, and does not fail at it.
        herd.Update(0.0f, 1.2f);
        herd.Render();
    }
}

TEST_F(ZibTest, OfTwoHerdZibsNearOneFreeIconTheEarlierClaimsItInTheFrame)
{
    SettingsFile settings("Additional Zib Number=2");
    MakeIcons(1);
    zmvoZibHerd herd(nullptr);
    ASSERT_EQ(herd.m_vZibs.size(), 2u);
    // The later one stands nearer; order decides, not distance.
    herd.m_vZibs[0]->SetPosition(Vec3(40, 0, 0));
    herd.m_vZibs[1]->SetPosition(Vec3(5, 0, 0));
    PlaceIcon(0, Vec3(0, 0, 0));
    herd.Update(0.0f, 1.2f);
    EXPECT_EQ(Icons()[0].claimedBy, herd.m_vZibs[0]);
    EXPECT_EQ(herd.m_vZibs[0]->m_pStateMachine->GetCurrentState(), zmvoZibGoToIconState::Instance());
    EXPECT_NE(herd.m_vZibs[1]->m_pStateMachine->GetCurrentState(), zmvoZibGoToIconState::Instance());
}

TEST_F(ZibTest, TheVehicleListHoldsTheLampCarriersInMapOrderThenTheHerdInItsOrder)
{
    SettingsFile settings("Additional Zib Number=4");
    zmvoEngine engine;
    engine.m_pZibHerd = new zmvoZibHerd(nullptr);
    swLightManager->CreateLamps(nullptr, 3, true);
    engine.RegisterVehicles();
    // TODO: Mavo comes first once he exists.
    const std::vector<zmvoVehicle*>& list = swVehicleList->m_vVehicles;
    ASSERT_EQ(list.size(), 3u + 4u);
    size_t i = 0;
    for (const auto& lamp : swLightManager->m_mapLamps)
        EXPECT_EQ(list[i++], lamp.first);
    for (zmvoZib* zib : engine.m_pZibHerd->m_vZibs)
        EXPECT_EQ(list[i++], zib);
    ClearList();
    engine.ShutdownHerd();
    EXPECT_EQ(engine.m_pZibHerd, nullptr);
    swLightManager->ReleaseLamps();
}

} // namespace
