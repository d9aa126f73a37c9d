// The camera's cycle: what each state does on each update, when it hands over, and the overview it keeps when there
// is nothing to fly to.
#include "actors/camera_fixture.h"
#include "actors/zmvoCameraFocusState.h"
#include "actors/zmvoCameraFollowState.h"
#include "actors/zmvoCameraOverviewState.h"
#include "actors/zmvoCameraReturnState.h"
#include "engine/zmvoEngine.h"
#include "steering/zmvoWaypointPath.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
using camera_test::CameraTest;
using camera_test::ToView;
using camera_test::VehicleAt;

const float H = 768.0f;
// "Camera Speed" 12 times a 40 ms frame's time step.
const float kElapsed = 14.4f;

zmvoState<zmvoCamera>* Overview()
{
    return zmvoCameraOverviewState::Instance();
}
zmvoState<zmvoCamera>* Focus()
{
    return zmvoCameraFocusState::Instance();
}
zmvoState<zmvoCamera>* Follow()
{
    return zmvoCameraFollowState::Instance();
}
zmvoState<zmvoCamera>* Return()
{
    return zmvoCameraReturnState::Instance();
}

std::string NameOf(zmvoState<zmvoCamera>* state)
{
    if (state == Overview())
        return "overview";
    if (state == Focus())
        return "focus";
    if (state == Follow())
        return "follow";
    if (state == Return())
        return "return";
    return state == nullptr ? "none" : "?";
}

class CameraStatesTest : public CameraTest
{
  protected:
    // A camera on the standard screen's path, as start-up leaves it.
    void MakeCamera(int delay)
    {
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        camera.SetPath(points, delay);
    }
    // Leaves the overview for state with target selected in the list, as WaitForTarget would have left it.
    void EnterWithTarget(zmvoState<zmvoCamera>* state, zmvoVehicle* target)
    {
        swVehicleList->m_pSelectedVehicle = target;
        camera.ChangeState(state);
        ASSERT_EQ(camera.m_pTarget, target);
    }
    std::string State() const
    {
        return NameOf(camera.m_pStateMachine->GetCurrentState());
    }
    bool MatrixEquals(const D3DXMATRIX& a, const D3DXMATRIX& b)
    {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
    bool LooksStraightDownFromAbove()
    {
        return (camera.GetPosition() - Vec3(0, H, 0)).Length() < 1e-3f &&
               (ToView(*camera.GetViewMatrix(), Vec3(200, 0, -100)) - Vec3(200, -100, H)).Length() < 1e-3f;
    }
    // Whether the camera's view has p on its axis.
    bool LooksAt(Vec3 p)
    {
        const Vec3 v = ToView(*camera.GetViewMatrix(), p);
        return std::fabs(v.x) < 1e-2f && std::fabs(v.y) < 1e-2f && v.z > 0;
    }

    zmvoCamera camera;
};

TEST_F(CameraStatesTest, EachStateHasOneSharedObject)
{
    zmvoState<zmvoCamera>* const states[] = {Overview(), Focus(), Follow(), Return()};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(states[i], nullptr);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(states[i], states[j]);
    }
    EXPECT_EQ(Overview(), zmvoCameraOverviewState::Instance());
    EXPECT_EQ(Return(), zmvoCameraReturnState::Instance());
    // The camera starts in the overview, without its Enter; so does the program's one camera.
    EXPECT_EQ(State(), "overview");
    EXPECT_EQ(camera.m_pStateMachine->GetPreviousState(), nullptr);
    EXPECT_EQ(swCamera->m_pStateMachine->GetCurrentState(), Overview());
}

TEST_F(CameraStatesTest, WithADelayOfZeroTheOverviewLastsTheWholeRun)
{
    zmvoVehicle v;
    Register({VehicleAt(v, Vec3(10, 0, 10))});
    MakeCamera(0);
    for (int i = 0; i < 3000; ++i)
    {
        camera.Update(kElapsed);
        ASSERT_EQ(State(), "overview") << i;
    }
    EXPECT_TRUE(LooksStraightDownFromAbove());
    EXPECT_EQ(swVehicleList->m_pSelectedVehicle, nullptr);
}

// Nothing to fly to: no vehicle, only an empty entry, or no path. The overview goes on, for any delay.
TEST_F(CameraStatesTest, WithNothingToFlyToTheOverviewGoesOn)
{
    zmvoVehicle v;
    VehicleAt(v, Vec3(10, 0, 10));
    struct Case
    {
        const char* name;
        int delay;
        std::vector<zmvoVehicle*> list;
        bool path;
    };
    const Case cases[] = {
        {"empty list, delay 100", 100, {}, true},
        {"empty list, delay 50", 50, {}, true},
        {"empty list, delay 1", 1, {}, true},
        {"only an empty entry, delay 100", 100, {nullptr}, true},
        {"only an empty entry, delay 50", 50, {nullptr}, true},
        {"no path, delay 100", 100, {&v}, false},
        {"no path, delay 50", 50, {&v}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearList();
        for (zmvoVehicle* p : c.list)
            swVehicleList->Add(p);
        zmvoCamera fresh;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        fresh.SetPath(points, c.delay);
        if (!c.path)
        {
            delete fresh.m_pPath;
            fresh.m_pPath = nullptr;
        }
        for (int i = 0; i < 3000; ++i)
        {
            fresh.Update(kElapsed);
            ASSERT_EQ(NameOf(fresh.m_pStateMachine->GetCurrentState()), "overview") << i;
        }
        EXPECT_EQ(fresh.m_pTarget, nullptr);
        EXPECT_EQ(fresh.m_pLookAt, nullptr);
        EXPECT_VEC3_NEAR(fresh.GetPosition(), Vec3(0, H, 0), 1e-3f);
        EXPECT_VEC3_NEAR(ToView(*fresh.GetViewMatrix(), Vec3(200, 0, -100)), Vec3(200, -100, H), 1e-3f);
    }
}

TEST_F(CameraStatesTest, ADelayOf100LeavesTheOverviewOnTheFirstUpdateForTheNextVehicleHoweverFar)
{
    zmvoVehicle mavo, farAway;
    Register({VehicleAt(mavo, Vec3(0, 0, 0)), VehicleAt(farAway, Vec3(2000, 0, 2000))});
    MakeCamera(100);
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "focus");
    EXPECT_EQ(camera.m_pTarget, &farAway);
    ASSERT_NE(camera.m_pLookAt, nullptr);
    EXPECT_VEC3_EQ(camera.m_pLookAt->GetPosition(), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(camera.GetPosition(), Vec3(0, H, 0));
}

TEST_F(CameraStatesTest, TheOverviewEndsWhenTheShareHasRunOutAndTheSelectedVehicleIsNear)
{
    zmvoVehicle farAway, nearby;
    Register({VehicleAt(nearby, Vec3(120, 0, 60)), VehicleAt(farAway, Vec3(0, 0, 500))});
    MakeCamera(50);
    // 500 calls within the share, the 501st selects the far one, the 502nd the near one.
    for (int i = 1; i <= 501; ++i)
    {
        camera.Update(kElapsed);
        ASSERT_EQ(State(), "overview") << i;
        ASSERT_EQ(camera.m_pTarget, nullptr) << i;
    }
    EXPECT_TRUE(LooksStraightDownFromAbove());
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "focus");
    EXPECT_EQ(camera.m_pTarget, &nearby);
    EXPECT_EQ(camera.m_fOverviewTimer, 0.0f);
}

TEST_F(CameraStatesTest, FocusKeepsTheEyeParkedWhileTheGazeGlidesOntoTheTarget)
{
    zmvoVehicle target;
    Register({VehicleAt(target, Vec3(150, 0, 90))});
    MakeCamera(100);
    camera.Update(kElapsed);
    ASSERT_EQ(State(), "focus");

    int updates = 0;
    D3DXMATRIX before = *camera.GetViewMatrix();
    while (State() == "focus" && updates < 10000)
    {
        before = *camera.GetViewMatrix();
        camera.Update(kElapsed);
        ++updates;
        ASSERT_VEC3_NEAR(camera.GetPosition(), Vec3(0, H, 0), 1e-3f);
        if (State() == "focus")
        {
            ASSERT_NE(camera.m_pLookAt, nullptr);
            ASSERT_TRUE(LooksAt(camera.m_pLookAt->GetPosition())) << updates;
        }
    }
    ASSERT_EQ(State(), "follow");
    // 175 units at no more than 0.6 x 14.4 a step.
    EXPECT_GE(updates, 20);
    // The update that ends the focus neither parks nor looks, and the look-at vehicle is gone.
    EXPECT_TRUE(MatrixEquals(*camera.GetViewMatrix(), before));
    EXPECT_EQ(camera.m_pLookAt, nullptr);
    EXPECT_EQ(camera.m_pTarget, &target);
}

TEST_F(CameraStatesTest, FocusWithoutATargetGoesBackToTheOverview)
{
    MakeCamera(50);
    camera.ChangeState(Focus());
    ASSERT_NE(camera.m_pLookAt, nullptr);
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "overview");
    EXPECT_EQ(camera.m_pLookAt, nullptr);
    EXPECT_VEC3_EQ(camera.GetPosition(), Vec3(0, H, 0));
}

TEST_F(CameraStatesTest, FollowFliesTowardsThePathLookingAtTheTargetUntilTheShareHasRunOut)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(-60, 0, 40));
    MakeCamera(50);
    EnterWithTarget(Follow(), &target);

    float speedBeforeEnd = 0;
    int updates = 0;
    while (State() == "follow" && updates < 5000)
    {
        speedBeforeEnd = camera.GetSpeed();
        camera.Update(kElapsed);
        ++updates;
        if (State() == "follow")
        {
            ASSERT_TRUE(LooksAt(target.GetPosition())) << updates;
        }
    }
    // The share of 0.5 runs out at the 501st call, with the target near the centre.
    EXPECT_EQ(updates, 501);
    EXPECT_EQ(State(), "return");
    // It has left the centre and come down towards the path's height.
    EXPECT_GT((camera.GetPosition() - Vec3(0, H, 0)).Length(), 100.0f);
    EXPECT_LT(camera.GetPosition().y, H);
    // The follow state's Exit leaves the motion alone: the return goes on from the last velocity.
    EXPECT_EQ(camera.GetSpeed(), speedBeforeEnd);
    EXPECT_GT(camera.GetSpeed(), 0.0f);
}

TEST_F(CameraStatesTest, FollowSettlesOntoThePathAndGoesRoundItTheWayItRuns)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(450, 0, 0)); // away from the centre: the flight never ends
    MakeCamera(50);
    EnterWithTarget(Follow(), &target);
    for (int i = 0; i < 300; ++i)
        camera.Update(6.0f);

    // The path runs down the right side, along the bottom, up the left side and back along the top.
    std::string sides;
    for (int i = 0; i < 2500; ++i)
    {
        camera.Update(6.0f);
        ASSERT_EQ(State(), "follow");
        const Vec3 p = camera.GetPosition();
        Vec3 tangent;
        float outside = 0;
        camera.m_pPath->NearestPointOnPath(p, tangent, outside);
        ASSERT_LT(outside, 20.0f) << i << " " << p;
        ASSERT_TRUE(LooksAt(target.GetPosition())) << i;
        const char side = p.x > 450 ? 'R' : p.z < -330 ? 'B' : p.x < -450 ? 'L' : p.z > 330 ? 'T' : 0;
        if (side != 0 && (sides.empty() || sides.back() != side))
            sides += side;
    }
    ASSERT_GE(sides.size(), 8u) << sides;
    const std::string round = "RBLT";
    const size_t start = round.find(sides[0]);
    for (size_t i = 0; i < sides.size(); ++i)
        EXPECT_EQ(sides[i], round[(start + i) % 4]) << sides;
}

TEST_F(CameraStatesTest, FollowGoesOnPastTheShareWhileTheTargetIsAwayFromTheCentre)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(450, 0, 0));
    MakeCamera(50);
    EnterWithTarget(Follow(), &target);
    for (int i = 0; i < 1500; ++i)
    {
        camera.Update(kElapsed);
        ASSERT_EQ(State(), "follow") << i;
    }
    target.SetPosition(Vec3(100, 0, 0));
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "return");
}

TEST_F(CameraStatesTest, FollowWithoutATargetOrAPathGoesBackToTheOverview)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(10, 0, 0));
    const bool withTarget[] = {false, true};
    for (bool hasTarget : withTarget)
    {
        SCOPED_TRACE(hasTarget ? "no path" : "no target");
        zmvoCamera fresh;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        fresh.SetPath(points, 0);
        fresh.ChangeState(Follow());
        if (hasTarget)
        {
            fresh.m_pTarget = &target;
            delete fresh.m_pPath;
            fresh.m_pPath = nullptr;
        }
        fresh.Update(kElapsed);
        EXPECT_EQ(NameOf(fresh.m_pStateMachine->GetCurrentState()), "overview");
        EXPECT_VEC3_EQ(fresh.GetPosition(), Vec3(0, H, 0));
        EXPECT_EQ(fresh.m_pTarget, nullptr);
    }
}

TEST_F(CameraStatesTest, ReturnGlidesTheGazeHomeAndFliesTheEyeBackAbove)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(200, 0, -120));
    MakeCamera(50);
    EnterWithTarget(Return(), &target);
    camera.SetPosition(Vec3(512, 384, 100));
    ASSERT_NE(camera.m_pLookAt, nullptr);
    EXPECT_VEC3_EQ(camera.m_pLookAt->GetPosition(), target.GetPosition());

    zmvoCameraReturnState* state = zmvoCameraReturnState::Instance();
    float expectedTimer = 0;
    int updates = 0;
    D3DXMATRIX before = *camera.GetViewMatrix();
    while (State() == "return" && updates < 10000)
    {
        EXPECT_EQ(state->m_fTimer, expectedTimer);
        before = *camera.GetViewMatrix();
        camera.Update(kElapsed);
        expectedTimer += kElapsed;
        ++updates;
        if (State() == "return")
        {
            ASSERT_TRUE(LooksAt(camera.m_pLookAt->GetPosition())) << updates;
        }
    }
    ASSERT_EQ(State(), "overview");
    // Ended by the gaze coming home, well before the timer.
    EXPECT_LT(expectedTimer, 6000.0f);
    EXPECT_GE(updates, 20);
    // The ending update does not look again; the overview's Enter has parked the eye at once.
    EXPECT_TRUE(MatrixEquals(*camera.GetViewMatrix(), before));
    EXPECT_VEC3_EQ(camera.GetPosition(), Vec3(0, H, 0));
    EXPECT_EQ(camera.m_pLookAt, nullptr);
    EXPECT_EQ(camera.m_pTarget, nullptr);
    // The timer was cleared by the Exit; the change's own update then counted once more.
    EXPECT_EQ(state->m_fTimer, kElapsed);
    camera.Update(kElapsed);
    EXPECT_TRUE(LooksStraightDownFromAbove());
}

TEST_F(CameraStatesTest, ReturnEndsByItsTimerAloneOnlyAbove6000)
{
    zmvoVehicle target;
    VehicleAt(target, Vec3(300, 0, 0));
    MakeCamera(50);
    EnterWithTarget(Return(), &target);
    zmvoCameraReturnState* state = zmvoCameraReturnState::Instance();

    state->m_fTimer = 6000.0f;
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "return");
    EXPECT_EQ(state->m_fTimer, 6000.0f + kElapsed);
    ASSERT_NE(camera.m_pLookAt, nullptr);
    const Vec3 gaze = camera.m_pLookAt->GetPosition();
    EXPECT_GT(gaze.LengthSquared(), 2.0f);

    camera.Update(kElapsed);
    EXPECT_EQ(State(), "overview");
    // Timed out: nothing more happened in that update, and the timer is cleared.
    EXPECT_EQ(state->m_fTimer, 0.0f);
    EXPECT_EQ(camera.m_pLookAt, nullptr);
}

TEST_F(CameraStatesTest, ReturnWithoutATargetEndsAtOnce)
{
    MakeCamera(50);
    camera.SetPosition(Vec3(100, 300, 100));
    camera.ChangeState(Return());
    camera.Update(kElapsed);
    EXPECT_EQ(State(), "overview");
    EXPECT_VEC3_EQ(camera.GetPosition(), Vec3(0, H, 0));
}

// Whatever the delay, the cycle runs overview, focus, follow, return and again, with characters to look at.
TEST_F(CameraStatesTest, TheCycleRunsInOrderAndComesBack)
{
    const int delays[] = {1, 50, 100};
    for (int delay : delays)
    {
        SCOPED_TRACE(delay);
        ClearList();
        zmvoVehicle first, second;
        Register({VehicleAt(first, Vec3(-100, 0, 30)), VehicleAt(second, Vec3(60, 0, -200))});
        zmvoCamera fresh;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        fresh.SetPath(points, delay);
        std::vector<std::string> seen{"overview"};
        std::vector<zmvoVehicle*> targets;
        for (int i = 0; i < 50000 && seen.size() < 9; ++i)
        {
            fresh.Update(6.0f);
            const std::string now = NameOf(fresh.m_pStateMachine->GetCurrentState());
            if (now != seen.back())
            {
                seen.push_back(now);
                if (now == "focus")
                    targets.push_back(fresh.m_pTarget);
            }
            ASSERT_EQ(fresh.m_pLookAt != nullptr, now == "focus" || now == "return") << i;
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"overview", "focus", "follow", "return", "overview", "focus",
                                                  "follow", "return", "overview"}));
        // The list is taken in turn: the second vehicle first.
        EXPECT_EQ(targets, (std::vector<zmvoVehicle*>{&second, &first}));
    }
}
} // namespace
