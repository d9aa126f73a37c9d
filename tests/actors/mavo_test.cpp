// Mavo without a device: his tests of the target and the walk area, the pick from the fallen list, the put-back
// during the recycle animation, the frame cycles, and the whole fetch of icons laid out at the screen's edges.
#include "actors/zmvoLightManager.h"
#include "actors/zmvoMavo.h"
#include "actors/zmvoMavoGoToIconState.h"
#include "actors/zmvoMavoRecycleState.h"
#include "actors/zmvoMavoWanderState.h"
#include "desktop/zmvoDesktop.h"
#include "engine/zmvoEngine.h"
#include "steering/zmvoVehicleList.h"
#include "support/desktop_world.h"
#include "support/standard_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The frame's time step at about 60 frames a second.
constexpr float kElapsed = 0.5f;
// More updates than any fetch on the standard screen takes: the longest walk is the screen's diagonal, at under 3
// units an update, and the recycle animation plays in about 125 updates.
constexpr int kFetchBound = 3000;

zmvoState<zmvoMavo>* CurrentState(const zmvoMavo& mavo)
{
    return mavo.m_pStateMachine->GetCurrentState();
}

// The program's wrapper holds the physics world of the desktop's own items, so that the pick finds their places.
class MavoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zmvo_test::use_standard_screen();
        ClearList();
        srand(7);
    }
    void TearDown() override
    {
        ClearList();
        // The program's wrapper outlives the test: no later test may find this one's icons in its lists.
        Wrapper().GetIcons().clear();
        Wrapper().GetFallenIcons().clear();
        Wrapper().GetTitles().clear();
        swDesktop->GetItems().clear();
    }
    static void ClearList()
    {
        swVehicleList->m_vVehicles.clear();
        swVehicleList->m_pSelectedVehicle = nullptr;
        swVehicleList->m_sSelectedIndex = 0;
    }

    // The desktop's items at these places (icon centres, world units), built into bodies resting on the floor.
    void Desktop(const std::vector<Vec3>& places)
    {
        std::vector<DesktopItem> items = zmvo_test::laid_out_items(places.size());
        for (size_t k = 0; k < places.size(); ++k)
        {
            items[k].x = places[k].x;
            items[k].z = places[k].z;
        }
        swDesktop->GetItems() = items;
        world_.build(swDesktop->GetItems());
    }
    zmvoPhysicsIconWrapper& Wrapper()
    {
        return world_.wrapper();
    }
    // The icon with this identifier falls off the world: its body below the fall line, then the frame's fall test.
    void Fall(unsigned short id)
    {
        for (IconBody& icon : Wrapper().GetIcons())
            if (icon.iconID == id)
            {
                neV3 p;
                p.Set(0.0f, -300.0f, 0.0f);
                icon.body->SetPos(p);
            }
        Wrapper().cleanupFallenIcons();
    }
    bool InPlay(unsigned short id)
    {
        for (const IconBody& icon : Wrapper().GetIcons())
            if (icon.iconID == id)
                return true;
        return false;
    }
    // Where the icon's body is, in world units.
    Vec3 BodyAt(unsigned short id)
    {
        for (const IconBody& icon : Wrapper().GetIcons())
            if (icon.iconID == id)
            {
                const neV3 p = icon.body->GetPos();
                return Vec3(p[0] * 10.0f, p[1] * 10.0f, p[2] * 10.0f);
            }
        return Vec3(0.0f, -1e9f, 0.0f);
    }

    zmvo_test::DesktopWorld world_{nullptr, zmvo_test::DesktopWorld::Wrapper::Program};
};

TEST_F(MavoTest, ANewMavoStandsNearTheCentreWanderingAtTheWalkCycleStartWithNoTarget)
{
    for (int i = 0; i < 20; ++i)
    {
        zmvoMavo mavo(nullptr);
        EXPECT_LT(mavo.GetPosition().Length(), 200.0f);
        EXPECT_EQ(mavo.GetPosition().y, 0.0f);
        EXPECT_EQ(CurrentState(mavo), zmvoMavoWanderState::Instance());
        EXPECT_EQ(mavo.m_pStateMachine->GetPreviousState(), nullptr);
        EXPECT_EQ(mavo.m_fFrame, 51.0f);
        EXPECT_EQ(mavo.m_uTargetIconID, zmvoMavo::kNoIcon);
        EXPECT_EQ(mavo.m_fHalfWidth, 512.0f);
        EXPECT_EQ(mavo.m_fHalfDepth, 384.0f);
        EXPECT_EQ(mavo.GetMaxSpeed(), 5.0f);
        EXPECT_EQ(mavo.GetRadius(), 38.0f);
    }
}

// A body without extent (its model missing) draws nothing; its scale must stay a number all the same.
TEST_F(MavoTest, ABodyWithoutExtentHasScaleOneInsteadOfADivisionByZero)
{
    zmvoMavo mavo(nullptr);
    EXPECT_EQ(mavo.m_fScale, 1.0f);
    EXPECT_EQ(zmvoMavo::ScaleForRadius(0.0f), 1.0f);
    EXPECT_EQ(zmvoMavo::ScaleForRadius(-3.0f), 1.0f);
    EXPECT_FLOAT_EQ(zmvoMavo::ScaleForRadius(32.0f), 768.0f / (9.0f * 32.0f));
}

TEST_F(MavoTest, TheTargetIsNearOnlyWithinTenUnits)
{
    struct Case
    {
        Vec3 offset;
        bool near;
    } cases[] = {
        {Vec3(9.99f, 0.0f, 0.0f), true},  {Vec3(10.0f, 0.0f, 0.0f), false}, {Vec3(0.0f, 0.0f, -10.0f), false},
        {Vec3(6.0f, 0.0f, 7.9f), true},   {Vec3(6.0f, 0.0f, 8.0f), false},  {Vec3(0.0f, 9.0f, 4.0f), true},
        {Vec3(0.0f, 10.0f, 0.0f), false}, {Vec3(0.0f, 0.0f, 0.0f), true},
    };
    zmvoMavo mavo(nullptr);
    mavo.m_vTarget = Vec3(100.0f, 0.0f, -50.0f);
    for (const Case& c : cases)
    {
        mavo.SetPosition(mavo.m_vTarget + c.offset);
        EXPECT_EQ(mavo.IsNearTarget(), c.near) << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
    }
}

TEST_F(MavoTest, TheMarginLineBelongsToTheWalkArea)
{
    struct Case
    {
        float x, z;
        bool outside;
    } cases[] = {
        {504.0f, 0.0f, false},   {-504.0f, 0.0f, false}, {0.0f, 376.0f, false},     {0.0f, -376.0f, false},
        {504.0f, 376.0f, false}, {504.01f, 0.0f, true},  {-504.01f, 0.0f, true},    {0.0f, 376.01f, true},
        {0.0f, -376.01f, true},  {600.0f, 500.0f, true}, {-503.0f, -375.0f, false},
    };
    zmvoMavo mavo(nullptr);
    for (const Case& c : cases)
    {
        mavo.SetPosition(Vec3(c.x, 0.0f, c.z));
        EXPECT_EQ(mavo.IsOutsideWalkArea(), c.outside) << c.x << ", " << c.z;
    }
}

TEST_F(MavoTest, ThePlaceHeWalksToIsTheTargetClampedIntoTheWalkArea)
{
    struct Case
    {
        Vec3 target, reachable;
    } cases[] = {
        {Vec3(100.0f, 0.0f, -50.0f), Vec3(100.0f, 0.0f, -50.0f)},   // inside: unchanged
        {Vec3(504.0f, 0.0f, 376.0f), Vec3(504.0f, 0.0f, 376.0f)},   // on the margin line
        {Vec3(511.0f, 0.0f, 20.0f), Vec3(504.0f, 0.0f, 20.0f)},     // on the ground, beyond the margin
        {Vec3(575.0f, 0.0f, -300.0f), Vec3(504.0f, 0.0f, -300.0f)}, // beyond the screen's right edge
        {Vec3(-700.0f, 0.0f, 500.0f), Vec3(-504.0f, 0.0f, 376.0f)}, // beyond a corner
        {Vec3(30.0f, 0.0f, -383.0f), Vec3(30.0f, 0.0f, -376.0f)},   // at the bottom edge
    };
    zmvoMavo mavo(nullptr);
    for (const Case& c : cases)
    {
        mavo.m_vTarget = c.target;
        const Vec3 r = mavo.ReachableTarget();
        EXPECT_EQ(r, c.reachable) << c.target.x << ", " << c.target.z << " gave " << r.x << ", " << r.z;
        // Standing on the clamped place counts as arrived, however far the place itself lies.
        mavo.SetPosition(r);
        EXPECT_TRUE(mavo.IsNearTarget());
        EXPECT_FALSE(mavo.IsOutsideWalkArea());
    }
}

TEST_F(MavoTest, AnIconGoesBackToItsOwnPlaceUnlessTheGroundEndsBeforeIt)
{
    struct Case
    {
        Vec3 place, handedBackTo;
    } cases[] = {
        {Vec3(100, 0, -50), Vec3(100, 0, -50)},   {Vec3(511, 0, 20), Vec3(511, 0, 20)},
        {Vec3(512, 0, -384), Vec3(512, 0, -384)}, {Vec3(-509, 0, 383), Vec3(-509, 0, 383)},
        {Vec3(512.5f, 0, 0), Vec3(504, 0, 0)},    {Vec3(575, 0, -300), Vec3(504, 0, -300)},
        {Vec3(-30, 0, 420), Vec3(-30, 0, 376)},   {Vec3(-900, 0, -900), Vec3(-504, 0, -376)},
    };
    zmvoMavo mavo(nullptr);
    for (const Case& c : cases)
    {
        mavo.m_vTarget = c.place;
        EXPECT_EQ(mavo.HandBackPlace(), c.handedBackTo) << c.place.x << ", " << c.place.z;
    }
}

TEST_F(MavoTest, HePicksTheLastFallenRecordAndAfterAPutBackTheThenLastOne)
{
    Desktop({Vec3(-300, 0, 200), Vec3(-100, 0, 100), Vec3(150, 0, -120), Vec3(320, 0, 60)});
    zmvoMavo mavo(nullptr);
    EXPECT_FALSE(mavo.PickFallenIcon());
    EXPECT_EQ(mavo.m_uTargetIconID, zmvoMavo::kNoIcon);

    Fall(1);
    Fall(0);
    Fall(2);
    ASSERT_EQ(Wrapper().GetFallenIcons().size(), 3u);
    ASSERT_TRUE(mavo.PickFallenIcon());
    EXPECT_EQ(mavo.m_uTargetIconID, 2);
    EXPECT_EQ(mavo.m_vTarget, Vec3(150, 0, -120));
    EXPECT_EQ(Wrapper().GetFallenIcons().size(), 3u) << "the record stays in the fallen list until the put-back";

    // Another icon falls while he carries the first: the put-back hands back his target, the next pick the newcomer.
    Fall(3);
    mavo.m_fFrame = 36.5f;
    EXPECT_FALSE(mavo.RecycleIcon());
    EXPECT_TRUE(InPlay(2));
    ASSERT_TRUE(mavo.PickFallenIcon());
    EXPECT_EQ(mavo.m_uTargetIconID, 3);
    mavo.RecycleIcon();
    ASSERT_TRUE(mavo.PickFallenIcon());
    EXPECT_EQ(mavo.m_uTargetIconID, 0);
    EXPECT_EQ(mavo.m_vTarget, Vec3(-300, 0, 200));
}

// The whole recycle state as the frame runs it: the icon goes back on the first update that finds the frame past
// 36, once, at rest 40 units above its place; the state ends on the first update that finds the frame past 49.
TEST_F(MavoTest, TheRecycleAnimationPutsTheIconBackOnceAndEndsPastFrame49)
{
    Desktop({Vec3(-200, 0, 120), Vec3(60, 0, -40)});
    world_.step(120); // the bodies have landed
    Fall(1);
    zmvoMavo mavo(nullptr);
    mavo.SetPosition(Vec3(60, 0, -40));
    mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false); // picks
    ASSERT_EQ(CurrentState(mavo), zmvoMavoGoToIconState::Instance());
    mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false); // already there
    ASSERT_EQ(CurrentState(mavo), zmvoMavoRecycleState::Instance());
    EXPECT_EQ(mavo.m_fFrame, 1.0f);
    EXPECT_EQ(mavo.GetSpeed(), 0.0f);

    int putBacks = 0;
    bool refell = false;
    for (int update = 0; update < 400 && CurrentState(mavo) == zmvoMavoRecycleState::Instance(); ++update)
    {
        const float before = mavo.m_fFrame;
        const Vec3 where = mavo.GetPosition();
        const bool wasInPlay = InPlay(1);
        mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
        EXPECT_EQ(mavo.GetPosition(), where) << "he stands while he works";
        if (!wasInPlay && InPlay(1))
        {
            ++putBacks;
            EXPECT_GT(before, 36.0f);
            EXPECT_LE(before - 0.4f, 36.0f) << "the put-back waited beyond the first update past 36";
            const Vec3 at = BodyAt(1);
            EXPECT_NEAR(at.x, 60.0f, 1e-3f);
            EXPECT_NEAR(at.y, 40.0f, 1e-3f);
            EXPECT_NEAR(at.z, -40.0f, 1e-3f);
            // It falls again at once: a later update of the same animation must not hand it back a second time.
            Fall(1);
            refell = true;
        }
        if (CurrentState(mavo) != zmvoMavoRecycleState::Instance())
        {
            EXPECT_GT(before, 49.0f);
            EXPECT_LE(before - 0.4f, 49.0f);
            EXPECT_EQ(mavo.m_fFrame, 51.0f) << "the wander's Enter restarts the walk cycle";
        }
    }
    EXPECT_EQ(putBacks, 1);
    EXPECT_TRUE(refell);
    EXPECT_EQ(CurrentState(mavo), zmvoMavoWanderState::Instance());
    EXPECT_EQ(mavo.m_uTargetIconID, zmvoMavo::kNoIcon);
    EXPECT_EQ(mavo.m_vTarget, Vec3(0, 0, 0));
    EXPECT_FALSE(InPlay(1));
}

TEST_F(MavoTest, FrameCyclesWrapToExactlyTheirStartFrames)
{
    struct Case
    {
        zmvoState<zmvoMavo>* state;
        float step, from, to;
    } cases[] = {
        {zmvoMavoWanderState::Instance(), 0.45f, 106.9f, 51.0f},
        {zmvoMavoWanderState::Instance(), 0.45f, 106.5f, 106.95f},
        {zmvoMavoWanderState::Instance(), 0.45f, 106.55f, 107.0f}, // exactly the end frame stays
        {zmvoMavoGoToIconState::Instance(), 0.45f, 107.0f, 51.0f},
        {zmvoMavoRecycleState::Instance(), 0.4f, 49.9f, 1.0f},
        {zmvoMavoRecycleState::Instance(), 0.4f, 49.5f, 49.9f},
    };
    zmvoMavo mavo(nullptr);
    for (const Case& c : cases)
    {
        mavo.m_fFrame = c.from;
        mavo.AdvanceFrame(*c.state, c.step);
        EXPECT_FLOAT_EQ(mavo.m_fFrame, c.to) << c.from;
        if (c.to == c.state->m_fStartFrame)
        {
            EXPECT_EQ(mavo.m_fFrame, c.state->m_fStartFrame);
        }
    }

    // Through the states' own updates: the walk cycle of the wander state.
    mavo.m_fFrame = 106.9f;
    mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(CurrentState(mavo), zmvoMavoWanderState::Instance());
    EXPECT_EQ(mavo.m_fFrame, 51.0f);
}

TEST_F(MavoTest, TheUpdateThatChangesStateNeitherSteersNorAdvancesTheFrame)
{
    Desktop({Vec3(-250, 0, 150)});
    zmvoMavo mavo(nullptr);
    mavo.SetPosition(Vec3(100, 0, 0));
    for (int i = 0; i < 30; ++i)
        mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
    ASSERT_GT(mavo.GetSpeed(), 0.0f);
    mavo.m_fFrame = 80.0f;
    Fall(0);
    const Vec3 where = mavo.GetPosition();
    mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(CurrentState(mavo), zmvoMavoGoToIconState::Instance());
    EXPECT_EQ(mavo.GetPosition(), where);
    EXPECT_EQ(mavo.GetSpeed(), 0.0f) << "the wander's Exit stops him";
    EXPECT_EQ(mavo.m_fFrame, 51.0f) << "the walk restarts from its start frame";
    mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_NE(mavo.GetPosition(), where);
    EXPECT_FLOAT_EQ(mavo.m_fFrame, 51.45f);
}

// Wandering among the others: an overlap pushes him off whoever he stands on; alone in the list (or with an empty
// list) the wander alone steers; beyond the margin he heads back to the centre, whatever else pulls at him.
TEST_F(MavoTest, WanderingHeStaysInTheWalkAreaAndOffTheOthers)
{
    zmvoMavo mavo(nullptr);
    zmvoVehicle other;
    other.Reset();
    other.SetRadius(38.0f);
    mavo.SetPosition(Vec3(0, 0, 0));
    other.SetPosition(Vec3(20, 0, 0));
    swVehicleList->Add(&mavo);
    swVehicleList->Add(&other);
    for (int i = 0; i < 60; ++i)
        mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_GT((mavo.GetPosition() - other.GetPosition()).Length(), 20.0f);

    ClearList();
    // The turn takes him some way past the line: at most about 25 units over long runs at this time step, as the
    // smoothed steering turns a vehicle of his speed and force.
    const float kTurnRoom = 40.0f;
    for (const Vec3 start : {Vec3(560, 0, 0), Vec3(-300, 0, -420), Vec3(504, 0, 376)})
    {
        zmvoMavo walker(nullptr);
        walker.SetPosition(start);
        float closest = 1e9f;
        for (int i = 0; i < 2000; ++i)
        {
            walker.Update(0, kElapsed, nullptr, nullptr, false, false, false);
            // Once in, a step over the margin turns him straight back, within the few units he needs to turn.
            if (i > 400)
            {
                ASSERT_TRUE(std::abs(walker.GetPosition().x) < 504.0f + kTurnRoom &&
                            std::abs(walker.GetPosition().z) < 376.0f + kTurnRoom)
                    << "update " << i << " from " << start.x << ", " << start.z << " at " << walker.GetPosition().x
                    << ", " << walker.GetPosition().z;
            }
            closest = std::min(closest, walker.GetPosition().Length());
        }
        EXPECT_LT(closest, start.Length());
    }
}

// Icons laid out at the screen's edges, some beyond its margin and one beyond the screen: each one that falls off
// the world is fetched, one after another, within a bounded number of updates, and handed back to its own place,
// or, for the one whose place lies beyond the ground, to the edge where he stands.
TEST_F(MavoTest, IconsAtTheScreensEdgesAreFetchedAndGoBackToTheirTruePlaces)
{
    const std::vector<Vec3> places = {Vec3(511, 0, 20),    Vec3(-509, 0, -200), Vec3(300, 0, 381),
                                      Vec3(-480, 0, -382), Vec3(575, 0, -300),  Vec3(-100, 0, 50)};
    Desktop(places);
    world_.step(120);
    zmvoMavo mavo(nullptr);
    swVehicleList->Add(&mavo);
    for (unsigned short id = 0; id < places.size(); ++id)
        Fall(id);
    ASSERT_EQ(Wrapper().GetFallenIcons().size(), places.size());

    std::vector<Vec3> handedBackTo = places;
    handedBackTo[4] = Vec3(504, 0, -300);
    std::vector<int> backAt(places.size(), -1);
    for (int update = 0; update < kFetchBound * int(places.size()); ++update)
    {
        mavo.Update(0, kElapsed, nullptr, nullptr, false, false, false);
        ASSERT_LE(std::abs(mavo.GetPosition().x), 512.0f + 8.0f) << "he walked off the desktop at " << update;
        ASSERT_LE(std::abs(mavo.GetPosition().z), 384.0f + 8.0f) << "he walked off the desktop at " << update;
        for (unsigned short id = 0; id < places.size(); ++id)
            if (backAt[id] < 0 && InPlay(id))
            {
                backAt[id] = update;
                const Vec3 at = BodyAt(id);
                EXPECT_NEAR(at.x, handedBackTo[id].x, 1e-3f) << "icon " << id;
                EXPECT_NEAR(at.z, handedBackTo[id].z, 1e-3f) << "icon " << id;
            }
        if (Wrapper().GetFallenIcons().empty())
            break;
    }
    for (unsigned short id = 0; id < places.size(); ++id)
        EXPECT_GE(backAt[id], 0) << "icon " << id << " at " << places[id].x << ", " << places[id].z
                                 << " was never handed back";
    // Last fallen, first fetched.
    EXPECT_LT(backAt[5], backAt[4]);
    EXPECT_LT(backAt[1], backAt[0]);
}

TEST_F(MavoTest, TheFramesStepHandsHisPositionToTheLightManagerAsTheZibsReferencePoint)
{
    zmvoEngine engine;
    engine.m_pDevice = nullptr;
    ASSERT_EQ(engine.InitMavo(), 1);
    engine.RegisterVehicles();
    ASSERT_EQ(swVehicleList->m_vVehicles.size(), 1u);
    EXPECT_EQ(swVehicleList->m_vVehicles[0], engine.m_pMavo);
    engine.m_pMavo->SetPosition(Vec3(-140, 0, 75));
    engine.UpdateMavo(0.0f);
    EXPECT_EQ(swLightManager->m_vMavoPosition, engine.m_pMavo->GetPosition());
    EXPECT_NE(swLightManager->m_vMavoPosition, Vec3(-140, 0, 75)) << "the update moved him first";
    delete engine.m_pMavo;
    engine.m_pMavo = nullptr;
}

} // namespace
