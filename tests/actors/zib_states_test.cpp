// The Zib's five behaviour states: each hand-over with what it leaves, the frame advance and its wraps, the kick's
// timing, the wander limit's draw, and the avoidance the walking states add.
#include "actors/zib_fixture.h"
#include "actors/zmvoZibFleeState.h"
#include "actors/zmvoZibGoToIconState.h"
#include "actors/zmvoZibIdleState.h"
#include "actors/zmvoZibKickState.h"
#include "actors/zmvoZibWanderState.h"
#include "steering/zmvoVehicle.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using zib_test::SeedWhoseFirstDraw;
using zib_test::ZibTest;

// These helpers return the shared state objects as base pointers, so different states fit in one
// table or braced list and compare directly with what Current returns. The tests put a Zib into a
// state, arrange Mavo, the icons and the frame around it, run Update, and read back state, frame,
// claim and position.
zmvoState<zmvoZib>* Wander()
{
    return zmvoZibWanderState::Instance();
}
zmvoState<zmvoZib>* GoToIcon()
{
    return zmvoZibGoToIconState::Instance();
}
zmvoState<zmvoZib>* Flee()
{
    return zmvoZibFleeState::Instance();
}
zmvoState<zmvoZib>* Kick()
{
    return zmvoZibKickState::Instance();
}
zmvoState<zmvoZib>* Idle()
{
    return zmvoZibIdleState::Instance();
}

zmvoState<zmvoZib>* Current(const zmvoZib& zib)
{
    return zib.m_pStateMachine->GetCurrentState();
}

// The expected frames below hold for this elapsed value, as does the 80 * 1.2 = 96 passed to
// AvoidNeighboursForce.
const float kElapsed = 1.2f;

TEST_F(ZibTest, EachStateHandsOverOnItsTestsAndThatUpdateNeitherSteersNorAdvances)
{
    struct Case
    {
        const char* what;
        zmvoState<zmvoZib>* from;
        float frame;
        std::function<void(ZibTest&, zmvoZib&)> arrange;
        zmvoState<zmvoZib>* to;
        float frame_after; // the new state's Enter, or the frame kept
    };
    // 50 units are 2500 squared, well under the near limit of 18000.
    auto mavo_near = [](ZibTest&, zmvoZib& z) { swLightManager->m_vMavoPosition = z.GetPosition() + Vec3(50, 0, 0); };
    // 20 and 20 give 800 squared: close enough to claim (below 5000) but not to reach (below 600).
    auto icon_near = [](ZibTest&, zmvoZib& z) { PlaceIcon(0, z.GetPosition() + Vec3(20, 0, 20)); };
    auto icon_claimed_near = [](ZibTest&, zmvoZib& z) {
        // 200 squared, within the reach limit of 600.
        PlaceIcon(0, z.GetPosition() + Vec3(10, 0, 10));
        Icons()[0].claimedBy = &z;
    };
    auto icon_claimed_far = [](ZibTest&, zmvoZib& z) {
        PlaceIcon(0, z.GetPosition() + Vec3(200, 0, 0));
        Icons()[0].claimedBy = &z;
    };
    auto nothing = [](ZibTest&, zmvoZib&) {};
    const Case cases[] = {
        {"wander, Mavo near", Wander(), 10, mavo_near, Flee(), 25},
        {"wander, Mavo near and an icon near: the flight first", Wander(), 10,
         [&](ZibTest& t, zmvoZib& z) {
             // Both tests would pass here, so ending in the flight shows that Mavo is tested
             // before the icons.
             mavo_near(t, z);
             icon_near(t, z);
         },
         Flee(), 25},
        {"wander, a free icon near", Wander(), 10, icon_near, GoToIcon(), 10},
        {"flee, Mavo far", Flee(), 30, nothing, Wander(), 1},
        {"go to icon, reached", GoToIcon(), 10, icon_claimed_near, Kick(), 40},
        {"go to icon, no claim", GoToIcon(), 10, nothing, Idle(), 78},
        {"kick, Mavo near", Kick(), 70, mavo_near, Wander(), 1},
        {"kick, over past 76", Kick(), 76.5f, icon_claimed_far, Wander(), 1},
        {"idle, Mavo near", Idle(), 100, mavo_near, Flee(), 25},
        {"idle, past 146", Idle(), 146.5f, nothing, Wander(), 1},
    };
    MakeIcons(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each row has to undo what the last one arranged.
        // claimedBy could otherwise still hold the address of a Zib destroyed with its row.
        swLightManager->m_vMavoPosition = zib_test::kFarAway;
        PlaceIcon(0, Vec3(3000, 0, 3000));
        Icons()[0].claimedBy = nullptr;
        auto zib = MakeZib(Vec3(100, 0, 50));
        // Installed without Enter, which would overwrite the frame set next.
        zib->m_pStateMachine->SetCurrentState(c.from);
        zib->m_fFrame = c.frame;
        // A speed above zero makes both a stop and an unwanted steering step visible.
        zib->SetSpeed(2.0f);
        c.arrange(*this, *zib);
        const int count = zib->m_iWanderCount;
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        EXPECT_EQ(Current(*zib), c.to);
        // An advance in the same update would show here: the flight would stand at 25.4 instead of
        // 25.
        EXPECT_FLOAT_EQ(zib->m_fFrame, c.frame_after);
        EXPECT_EQ(zib->GetPosition(), Vec3(100, 0, 50)) << "the hand-over steered";
        EXPECT_EQ(zib->m_iWanderCount, count) << "the hand-over counted a wander";
        // Leaving the wander and go-to-icon states stops the Zib; the others leave its speed.
        const bool stops = c.from == Wander() || c.from == GoToIcon();
        EXPECT_EQ(zib->GetSpeed(), stops ? 0.0f : 2.0f);
    }
}

TEST_F(ZibTest, KickKeepsTheClaimWhenMavoComesNearAndTheWanderThenFlees)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(100, 0, 50));
    PlaceIcon(0, Vec3(110, 0, 50));
    Icons()[0].claimedBy = zib.get();
    zib->m_pStateMachine->SetCurrentState(Kick());
    // Frame 70 is past 62, where KickIcon would drop the claim. That the claim survives shows that
    // the state tests Mavo before it kicks.
    zib->m_fFrame = 70.0f;
    swLightManager->m_vMavoPosition = Vec3(150, 0, 50);
    zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(Current(*zib), Wander());
    EXPECT_EQ(Icons()[0].claimedBy, zib.get());
    // The state changes at most once in each of these updates, so the flight needs a second one.
    zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(Current(*zib), Flee());
}

TEST_F(ZibTest, FramesAdvanceByTheStateStepAndWrapToTheStartOrHoldInIdle)
{
    struct Case
    {
        zmvoState<zmvoZib>* state;
        float frame, expected;
    };
    // Only a frame past the end wraps: 22.3 + 1.7 = 24.0 stays, while 23.5 + 1.7 = 25.2 goes back
    // to exactly 1, the overshoot dropped.
    const Case cases[] = {
        {Wander(), 10.0f, 11.7f}, {Wander(), 22.3f, 24.0f}, {Wander(), 23.5f, 1.0f}, // 25.2 past 24: back to 1
        {Flee(), 30.0f, 30.4f},   {Flee(), 38.8f, 25.0f},                            // 39.2 past 39: back to 25
        {Kick(), 40.0f, 41.0f},   {Idle(), 78.0f, 78.9f},   {Idle(), 146.0f, 146.9f},
    };
    // Mavo neither near nor far: every state stays, the flight included.
    swLightManager->m_vMavoPosition = Vec3(137, 0, 0);
    // Mavo's 137 units are 18769 squared, between the near limit of 18000 and the far limit of
    // 20000. There are no icons either, so nothing but the frame can end a state.
    for (const Case& c : cases)
    {
        auto zib = MakeZib(Vec3(0, 0, 0));
        zib->m_pStateMachine->SetCurrentState(c.state);
        zib->m_fFrame = c.frame;
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        EXPECT_EQ(Current(*zib), c.state) << c.frame;
        EXPECT_FLOAT_EQ(zib->m_fFrame, c.expected) << c.frame;
    }
    // Held at the end frame, not wrapped: the idle state's own advance.
    auto zib = MakeZib();
    zib->m_fFrame = 146.5f;
    // Called directly because an Update at 146.5 would hand over to the wander state first. 146.5
    // + 0.9 = 147.4 is cut back to 147.
    zib->AdvanceFrame(*zmvoZibIdleState::Instance(), 0.9f, true);
    EXPECT_EQ(zib->m_fFrame, 147.0f);
}

TEST_F(ZibTest, KickHappensOnTheUpdateFindingFrame63AndEndsOnTheOneFinding77)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(0, 0, 0));
    PlaceIcon(0, Vec3(10, 0, 0));
    Icons()[0].claimedBy = zib.get();
    // ChangeState, not SetCurrentState, because Enter has to set the start frame of 40.
    zib->m_pStateMachine->ChangeState(Kick());
    ASSERT_EQ(zib->m_fFrame, 40.0f);
    float kicked_at = -1.0f, ended_at = -1.0f;
    // With a step of 1 the kick comes on the 24th update and the end on the 38th, so 60 is only a
    // guard against an endless loop.
    for (int i = 0; i < 60 && ended_at < 0.0f; ++i)
    {
        // Read before Update, since the kick and the end are decided on the frame the update
        // finds, not on the one it leaves.
        const float frame = zib->m_fFrame;
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        if (kicked_at < 0.0f && Icons()[0].claimedBy == nullptr)
            kicked_at = frame;
        if (Current(*zib) != Kick())
            ended_at = frame;
        EXPECT_LE(zib->m_fFrame, 77.0f);
    }
    // Steps of 1 from 40 are exact in float, so exact comparison works. Frame 62 is not past 62
    // and 76 is not past 76, which puts the events at 63 and 77.
    EXPECT_EQ(kicked_at, 63.0f);
    EXPECT_EQ(ended_at, 77.0f);
    EXPECT_EQ(Current(*zib), Wander());
}

TEST_F(ZibTest, AClaimedIconThatLeftTheListSendsTheWalkerIdleOneBelowTheGroundToTheKick)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(0, 0, 0));
    PlaceIcon(0, Vec3(400, -300, 0));
    Icons()[0].claimedBy = zib.get();
    zib->m_pStateMachine->SetCurrentState(GoToIcon());
    // The icon is far below the ground but still in the icon list, as no cleanup has run, so the
    // claim is found.
    zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(Current(*zib), Kick()) << "fallen below -20: reached at any distance";

    auto walker = MakeZib(Vec3(0, 0, 0));
    PlaceIcon(0, Vec3(400, 0, 0));
    Icons()[0].claimedBy = walker.get();
    walker->m_pStateMachine->SetCurrentState(GoToIcon());
    // The fall test moves the record to the fallen list with its claim.
    PlaceIcon(0, Vec3(400, -2500, 0));
    // Once the record has left the icon list, the walker finds no icon claimed by it and has
    // nothing to walk to.
    swPhysicsIconWrapper->cleanupFallenIcons();
    ASSERT_TRUE(Icons().empty());
    walker->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(Current(*walker), Idle());
}

TEST_F(ZibTest, WanderGoesIdleWhenTheNewLimitIsNoGreaterThanTheCountThatPassedTheOld)
{
    struct Case
    {
        const char* what;
        std::function<bool(int)> draw; // the next rand
        zmvoState<zmvoZib>* to;
        int new_limit_min, new_limit_max;
    };
    // The draws fit 120 + 40 * r / 32767 cut to a whole number: r = 818 adds 0.998 and gives 120,
    // r = 820 to 1599 adds 1.001 to 1.952 and gives 121, and only r = 32767 gives 160.
    const Case cases[] = {
        {"a new limit of 120", [](int r) { return r < 819; }, Idle(), 120, 120},
        {"a new limit of 121 or more", [](int r) { return r >= 820 && r < 1600; }, Wander(), 121, 121},
        {"the largest new limit", [](int r) { return r == 32767; }, Wander(), 160, 160},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto zib = MakeZib(Vec3(0, 0, 0));
        // Replaces the random limit the constructor drew.
        zib->m_iWanderLimit = 120;
        zib->m_iWanderCount = 119;
        // Update 120 is no more than the limit and draws nothing.
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        ASSERT_EQ(zib->m_iWanderCount, 120);
        ASSERT_EQ(Current(*zib), Wander());
        // Seeding must come right before the update: the constructor draws as well, and the new
        // limit has to be the first draw after the seed.
        SeedWhoseFirstDraw(c.draw);
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        EXPECT_EQ(Current(*zib), c.to);
        EXPECT_EQ(zib->m_iWanderCount, 0);
        EXPECT_GE(zib->m_iWanderLimit, c.new_limit_min);
        EXPECT_LE(zib->m_iWanderLimit, c.new_limit_max);
    }
}

TEST_F(ZibTest, OutsideTheWalkAreaTheWanderAndTheFleeTurnTowardsTheMiddle)
{
    // Wander has to come first. Once Mavo is placed for the flight nothing moves him away again,
    // and at 100 units (10000 squared) he would send a wandering Zib into flight.
    for (zmvoState<zmvoZib>* state : {Wander(), Flee()})
    {
        // Where every Zib starts, beyond the right edge; in the flight, Mavo just left of it, not yet far.
        auto zib = MakeZib(Vec3(0.8f * 1024.0f, 0.0f, 100.0f));
        zib->m_pStateMachine->SetCurrentState(state);
        if (state == Flee())
            swLightManager->m_vMavoPosition = zib->GetPosition() + Vec3(-100, 0, 0);
        const Vec3 before = zib->GetPosition();
        // Running straight away from Mavo would lead further out to the right, so moving left
        // shows that the walk area outweighs the flight.
        for (int i = 0; i < 10; ++i)
            zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
        EXPECT_EQ(Current(*zib), state);
        EXPECT_LT(zib->GetPosition().x, before.x) << "it did not walk in";
        EXPECT_EQ(zib->GetPosition().y, 0.0f);
    }
}

TEST_F(ZibTest, TheWalkToTheIconFollowsItBeyondTheWalkAreaAndIgnoresMavo)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(450, 0, 0));
    PlaceIcon(0, Vec3(700, 0, 0));
    Icons()[0].claimedBy = zib.get();
    swLightManager->m_vMavoPosition = Vec3(460, 0, 0);
    zib->m_pStateMachine->SetCurrentState(GoToIcon());
    // Enough updates to cross the edge at 504 but too few to arrive, which would take an x of
    // about 675, within 24.5 of the icon.
    for (int i = 0; i < 30; ++i)
        zib->Update(0.0f, kElapsed, nullptr, nullptr, false, false, false);
    EXPECT_EQ(Current(*zib), GoToIcon());
    EXPECT_GT(zib->GetPosition().x, 504.0f);
}

TEST_F(ZibTest, AvoidanceIsTheOverlapPushOrElseTheNeighbourAvoidanceAndNothingWithoutAList)
{
    auto zib = MakeZib(Vec3(0, 0, 0));
    zib->SetSpeed(3.0f);
    EXPECT_EQ(zib->CollisionAvoidanceForce(kElapsed), Vec3Zero) << "an empty list";

    // A neighbour heading straight at it, not yet overlapping.
    zmvoVehicle oncoming;
    oncoming.SetRadius(38.0f);
    oncoming.SetMaxSpeed(5.0f);
    oncoming.SetPosition(Vec3(0, 0, 200));
    oncoming.OrthonormaliseFromForward(Vec3(0, 0, -1));
    oncoming.SetSpeed(5.0f);
    // The Zib is in the list itself, so the zero overlap below also shows that it does not push
    // against itself.
    swVehicleList->Add(zib.get());
    swVehicleList->Add(&oncoming);
    // The centres are 200 apart and the two radii of 38 add up to 76, so only the neighbour
    // avoidance can answer.
    ASSERT_EQ(zib->AvoidOverlapForce(0.0f, swVehicleList->m_vVehicles), Vec3Zero);
    const Vec3 neighbours = zib->AvoidNeighboursForce(80.0f * kElapsed, swVehicleList->m_vVehicles);
    ASSERT_NE(neighbours, Vec3Zero);
    EXPECT_EQ(zib->CollisionAvoidanceForce(kElapsed), neighbours);

    // Overlapping: the push replaces the neighbour avoidance.
    oncoming.SetPosition(Vec3(10, 0, 30));
    // Now the centres are about 31.6 apart, well inside 76. The result must equal the push alone,
    // not its sum with the neighbour avoidance.
    const Vec3 overlap = zib->AvoidOverlapForce(0.0f, swVehicleList->m_vVehicles);
    ASSERT_NE(overlap, Vec3Zero);
    EXPECT_EQ(zib->CollisionAvoidanceForce(kElapsed), overlap);
}

} // namespace
