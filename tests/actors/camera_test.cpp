// The camera object: its path and shares, its view, the target picking, the arrival force and the look-at vehicle.
#include "actors/camera_fixture.h"
#include "actors/zmvoCamera.h"
#include "engine/zmvoEngine.h"
#include "shell/zmvoSettings.h"
#include "steering/zmvoWaypointPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using camera_test::CameraTest;
using camera_test::ToView;
using camera_test::VehicleAt;

// Drives the camera object directly, calling its methods by hand instead of letting the states run
// it, apart from one update of the starting overview. A typical case builds the corner points for
// a screen size, hands them with a delay to SetPath, and reads back the path, the shares or the
// view matrix. The timing tests then call WaitForTarget or IsFollowTimeUp in a loop and record the
// number of the call whose answer changes. The screen size and the vehicle list are program-wide,
// so the fixture sets both up again before each test, and tables that use the list clear it for
// each row.
struct Screen
{
    float width;
    float height;
};

TEST_F(CameraTest, PathIsTheRectangleAtHalfHeightAboveTheDesktopsCorners)
{
    // The points start at the top right corner and run down the right side first. The first corner
    // is given again at the end, so four sides need five points.
    struct Case
    {
        Screen screen;
        std::vector<Vec3> points;
        float totalLength;
        float centreRadiusSq;
    };
    const Case cases[] = {
        {{1024, 768},
         {{512, 384, 384}, {512, 384, -384}, {-512, 384, -384}, {-512, 384, 384}, {512, 384, 384}},
         2 * 768 + 2 * 1024,
         384.0f * 384.0f},
        {{1920, 1080},
         {{960, 540, 540}, {960, 540, -540}, {-960, 540, -540}, {-960, 540, 540}, {960, 540, 540}},
         2 * 1080 + 2 * 1920,
         540.0f * 540.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen.width);
        // The screen size is set in the globals as well as passed as arguments, so both sources
        // agree whichever one the camera code reads. This has to happen before the camera is
        // built.
        m_fScreenWidth = c.screen.width;
        m_fScreenHeight = c.screen.height;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(c.screen.width, c.screen.height);
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_VEC3_EQ(points[i], c.points[i]);

        zmvoCamera camera;
        camera.SetPath(points, 50);
        ASSERT_NE(camera.m_pPath, nullptr);
        // Open, though its last point closes the loop in shape.
        EXPECT_FALSE(camera.m_pPath->m_bClosed);
        // A closed path would have stored the first point once more and counted six.
        EXPECT_EQ(camera.m_pPath->m_iPointCount, 5);
        EXPECT_FLOAT_EQ(camera.m_pPath->m_fRadius, 20.0f);
        // Sum of the four segments: for 1024 x 768 that is 768 + 1024 + 768 + 1024 = 3584.
        EXPECT_FLOAT_EQ(camera.m_pPath->m_fTotalLength, c.totalLength);
        EXPECT_FLOAT_EQ(camera.m_fCentreRadiusSq, c.centreRadiusSq);
    }
}

// Works on the program-wide camera, which keeps the path after this test ends. The expected points
// assume the 1024 x 768 screen set up by the fixture.
TEST_F(CameraTest, TheEngineHandsTheScreensPathAndTheSettingsDelayToTheOneCamera)
{
    ASSERT_NE(swCamera.Get(), nullptr);
    zmvoEngine engine;
    engine.InitCamera();
    ASSERT_NE(swCamera->m_pPath, nullptr);
    const std::vector<Vec3> expected = zmvoEngine::CameraPathPoints(1024, 768);
    ASSERT_EQ(swCamera->m_pPath->m_vPoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_VEC3_EQ(swCamera->m_pPath->m_vPoints[i], expected[i]);
    // The expected share is worked out from whatever delay the settings hold, so the test does not
    // depend on one configured value. The comparison is exact, which needs the same arithmetic on
    // both sides: a delay of 50 gives 50 * 0.01f.
    EXPECT_EQ(swCamera->m_fFollowShare, static_cast<float>(swSettings->GetFreeCameraDelay()) * 0.01f);
}

TEST_F(CameraTest, OverviewViewIsTheStartUpViewStraightDown)
{
    const Screen screens[] = {{1024, 768}, {1920, 1080}};
    for (const Screen& s : screens)
    {
        SCOPED_TRACE(s.height);
        m_fScreenWidth = s.width;
        m_fScreenHeight = s.height;
        const float H = s.height;
        zmvoCamera camera;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(s.width, s.height);
        // A delay of zero keeps the camera in the overview, so the update below cannot hand over
        // to another state.
        camera.SetPath(points, 0);
        // A new camera is in the overview without having run that state's Enter, so the view is
        // checked only after an update.
        camera.Update(14.4f);

        EXPECT_VEC3_EQ(camera.GetPosition(), Vec3(0, H, 0));
        EXPECT_FLOAT_EQ(camera.m_fYaw, 0.0f);
        EXPECT_FLOAT_EQ(camera.m_fPitch, static_cast<float>(std::acos(-1.0) / 2));
        const D3DXMATRIX& view = *camera.GetViewMatrix();

        // The up vector is +z because the gaze runs along -y: with the usual +y it would be
        // parallel to the gaze and the look-at matrix would have no defined right axis.
        D3DXVECTOR3 eye(0, H, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMATRIX startUp;
        D3DXMatrixLookAtLH(&startUp, &eye, &at, &up);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(view.m[r][c], startUp.m[r][c], 1e-3f) << r << "," << c;

        // The desktop is seen as on the screen: x to the right, z up, at the eye's height.
        const Vec3 desktop[] = {
            {0, 0, 0}, {s.width / 2, 0, s.height / 2}, {-s.width / 2, 0, -s.height / 2}, {100, 0, -50}, {-300, 0, 200}};
        // World x stays x, world z becomes view y and the depth is the eye's height: (100, 0, -50)
        // lands at (100, -50, 768) on the smaller screen.
        for (const Vec3& p : desktop)
            EXPECT_VEC3_NEAR(ToView(view, p), Vec3(p.x, p.z, H), 1e-3f) << p;
    }
}

TEST_F(CameraTest, LookingFromToPutsTheTargetOnTheViewAxisWithTheHorizonLevel)
{
    struct Case
    {
        Vec3 from;
        Vec3 to;
    };
    const Case cases[] = {
        {{0, 768, 0}, {0, 0, 0}},         {{0, 768, 0}, {200, 0, -100}}, {{512, 384, 384}, {0, 0, 0}},
        {{-512, 384, -100}, {30, 0, 40}}, {{0, 10, 0}, {0, 10, 50}},     {{5, 5, 5}, {-5, 20, -5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        zmvoCamera camera;
        camera.SetLookFromTo(c.from, c.to);
        EXPECT_VEC3_EQ(camera.m_vEye, c.from);
        const D3DXMATRIX& view = *camera.GetViewMatrix();
        // A target on the view axis has its distance from the eye as its depth: from (0, 10, 0) to
        // (0, 10, 50) it must land at (0, 0, 50). The tolerance grows with the distance because
        // the rounding error does too.
        const float d = (c.to - c.from).Length();
        EXPECT_VEC3_NEAR(ToView(view, c.to), Vec3(0, 0, d), d * 1e-5f);
        EXPECT_VEC3_NEAR(ToView(view, c.from), Vec3(0, 0, 0), 1e-3f);
        // No roll: a point straight above the target is straight above the view axis.
        const Vec3 above = ToView(view, c.to + Vec3(0, 10, 0));
        EXPECT_NEAR(above.x, 0.0f, d * 1e-5f);
        EXPECT_GT(above.y, 0.0f);
    }
}

// The matrix is read again after each setter, so a view left over from the previous setter would
// fail here.
TEST_F(CameraTest, TheViewFollowsEverySetter)
{
    zmvoCamera camera;
    camera.SetLookFromTo(Vec3(0, 768, 0), Vec3(0, 0, 0));
    camera.SetEye(100, 768, 0);
    // Same angles, the eye moved right: the desktop's centre is now left of the view axis.
    EXPECT_VEC3_NEAR(ToView(*camera.GetViewMatrix(), Vec3(0, 0, 0)), Vec3(-100, 0, 768), 1e-3f);
    // Only the angles change; the eye stays at (100, 768, 0), which puts the point below exactly
    // 50 ahead of it.
    camera.SetAngles(0, 0, 0);
    // Level, looking along +z.
    EXPECT_VEC3_NEAR(ToView(*camera.GetViewMatrix(), Vec3(100, 768, 50)), Vec3(0, 0, 50), 1e-4f);
}

// "Free Camera Delay" decides how long the overview lasts, counted in calls of WaitForTarget.
TEST_F(CameraTest, FreeCameraDelaySharesTheCycleBetweenOverviewAndFlight)
{
    zmvoVehicle nearVehicle, farVehicle, onRadius;
    struct Case
    {
        const char* name;
        int delay;
        float overviewShare;
        float followShare;
        std::vector<zmvoVehicle*> list;
        int firstSelectingCall;    // the first call that selects a vehicle of the list; 0: none
        int targetFoundAtCall;     // the first call that returns false; 0: none within 3000 calls
        zmvoVehicle* selected;     // the list's selected vehicle then
        zmvoVehicle* cameraTarget; // the camera's target then
        bool timerAboveShare;      // else 0
    };
    // A delay of 50 gives 500 calls of plain waiting. By the same count a delay of 0, with its
    // overview share of 1, would end after 1000 calls, so the first row guards a special case: no
    // selection in 3000 calls and a timer still at zero.
    const Case cases[] = {
        {"0: the overview never ends and the timer stays",
         0,
         1.0f,
         0.0f,
         {&nearVehicle, &farVehicle},
         0,
         0,
         nullptr,
         nullptr,
         false},
        // The 501st call selects the far vehicle, the 502nd the near one.
        {"50: from the 501st call on, until a vehicle is near",
         50,
         0.5f,
         0.5f,
         {&nearVehicle, &farVehicle},
         501,
         502,
         &nearVehicle,
         &nearVehicle,
         false},
        {"50: a vehicle on the centre radius is never taken",
         50,
         0.5f,
         0.5f,
         {&onRadius},
         501,
         0,
         &onRadius,
         nullptr,
         true},
        // The overview's Exit takes the selected vehicle as the target.
        {"100: the first call takes the next vehicle, however far",
         100,
         0.0f,
         1.0f,
         {&nearVehicle, &farVehicle},
         1,
         1,
         &farVehicle,
         nullptr,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The selected vehicle and the index of the turn live in the list and would carry over
        // from the previous row. From index 0 the next pick is entry 1, which is why the far
        // vehicle is selected first and the near one only when the turn wraps round.
        ClearList();
        // Squared distances against the limit of 384 * 384 = 147456: the near vehicle has 100 *
        // 100 + 50 * 50 = 12500, the far one 1000000, and the last exactly 147456, which does not
        // count as near.
        VehicleAt(nearVehicle, Vec3(100, 0, -50));
        VehicleAt(farVehicle, Vec3(1000, 0, 0));
        VehicleAt(onRadius, Vec3(0, 0, 384));
        for (zmvoVehicle* v : c.list)
            swVehicleList->Add(v);

        zmvoCamera camera;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        camera.SetPath(points, c.delay);
        EXPECT_EQ(camera.m_fOverviewShare, c.overviewShare);
        EXPECT_EQ(camera.m_fFollowShare, c.followShare);

        int selectingCall = 0;
        int foundAt = 0;
        for (int call = 1; call <= 3000 && foundAt == 0; ++call)
        {
            const bool waiting = camera.WaitForTarget();
            // Looked at after the call, so a call that both selects a vehicle and ends the wait is
            // recorded under the same number in both counters, as with a delay of 100.
            if (selectingCall == 0 && swVehicleList->m_pSelectedVehicle != nullptr)
                selectingCall = call;
            if (!waiting)
                foundAt = call;
        }
        EXPECT_EQ(selectingCall, c.firstSelectingCall);
        EXPECT_EQ(foundAt, c.targetFoundAtCall);
        EXPECT_EQ(swVehicleList->m_pSelectedVehicle, c.selected);
        EXPECT_EQ(camera.m_pTarget, c.cameraTarget);
        // While no vehicle is taken the timer stays past the share, so later calls go on trying;
        // taking one puts it back to zero.
        if (c.timerAboveShare)
            EXPECT_GT(camera.m_fOverviewTimer, camera.m_fOverviewShare);
        else
            EXPECT_EQ(camera.m_fOverviewTimer, 0.0f);
    }
}

TEST_F(CameraTest, FollowTimeIsUpOnceTheShareHasRunOutAndTheTargetIsNear)
{
    struct Case
    {
        int delay;
        int firstTrueCall;
    };
    // Each unit of delay buys ten calls that return false, and the next call returns true: 50
    // gives 500 and then the 501st.
    const Case cases[] = {{0, 1}, {50, 501}, {100, 1001}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        zmvoVehicle target;
        zmvoCamera camera;
        std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
        camera.SetPath(points, c.delay);
        camera.m_pTarget = VehicleAt(target, Vec3(50, 0, 50));
        int call = 1;
        // The counter moves on only after a false answer, so it ends as the number of the call
        // that returned true. With a delay of 0 the body never runs and it stays 1. The bound
        // turns an endless wait into a failed comparison.
        while (!camera.IsFollowTimeUp() && call < 3000)
            ++call;
        EXPECT_EQ(call, c.firstTrueCall);
        EXPECT_EQ(camera.m_fFollowTimer, 0.0f);

        // A target away from the centre keeps the flight going past the share, until it comes near.
        target.SetPosition(Vec3(500, 0, 0));
        // The true answer above restarted the timer, so this run begins a new share. Its 1500
        // calls outlast the longest share of 1000, which leaves the target's distance as the only
        // thing holding the later ones back.
        for (int i = 0; i < 1500; ++i)
            ASSERT_FALSE(camera.IsFollowTimeUp()) << i;
        // Squared distance 400 + 90000 = 90400, inside 147456. The share has already run out, so
        // the very next call must answer true.
        target.SetPosition(Vec3(-20, 0, 300));
        EXPECT_TRUE(camera.IsFollowTimeUp());
    }
}

TEST_F(CameraTest, NearTheCentreIsStrictlyWithinHalfTheScreenHeightInAllThreeCoordinates)
{
    struct Case
    {
        Vec3 position;
        bool isNear;
    };
    // H = 768: the radius is 384, its square 147456.
    const Case cases[] = {
        {{384, 0, 0}, false},    {{0, 0, -384}, false},  {{0, 384, 0}, false}, {{383.99f, 0, 0}, true},
        {{300, 200, 100}, true}, {{300, 240, 0}, false}, {{0, 0, 0}, true},    {{-1000, 0, 0}, false},
    };
    zmvoCamera camera;
    std::vector<Vec3> points = zmvoEngine::CameraPathPoints(1024, 768);
    camera.SetPath(points, 50);
    // Checked first and exactly, since the rows on the edge of the radius mean nothing if it is
    // slightly off.
    ASSERT_EQ(camera.m_fCentreRadiusSq, 147456.0f);
    for (const Case& c : cases)
    {
        zmvoVehicle v;
        v.SetPosition(c.position);
        EXPECT_EQ(camera.IsNearCentre(v), c.isNear) << c.position;
    }
}

// The force is the desired velocity minus the current one. The desired speed is the distance
// divided by 17, capped at the vehicle's maximum: 8.5 away gives 0.5, and anything from 17 times
// the maximum onwards gives the maximum.
TEST_F(CameraTest, ArrivalForceAsksForARampedSpeedTowardsTheTargetAndNothingWithinFive)
{
    struct Case
    {
        const char* name;
        float maxSpeed;
        float speed;        // along forward (0, 0, 1)
        Vec3 target;        // seen from the vehicle at the origin
        float desiredSpeed; // -1: the zero vector
    };
    const Case cases[] = {
        {"exactly 5 away: nothing", 1.0f, 0, {3, 0, 4}, -1},
        {"exactly 5 away while moving: nothing, not a brake", 1.0f, 0.5f, {0, 0, 5}, -1},
        {"just beyond 5: a seventeenth of the distance", 1.0f, 0, {5.001f, 0, 0}, 5.001f / 17},
        {"half way up the ramp", 1.0f, 0, {0, 0, 8.5f}, 0.5f},
        {"17 x the maximum speed: the maximum speed", 1.0f, 0, {0, -17, 0}, 1.0f},
        {"17 x the look-at vehicle's maximum speed", 0.6f, 0, {17 * 0.6f, 0, 0}, 0.6f},
        {"further: still the maximum speed", 0.6f, 0, {0, 0, -34 * 0.6f}, 0.6f},
        {"moving: the velocity is taken off", 1.0f, 0.3f, {0, 0, 100}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicle v;
        v.SetMaxSpeed(c.maxSpeed);
        v.SetSpeed(c.speed);
        const Vec3 force = zmvoCamera::ArrivalForce(v, c.target);
        if (c.desiredSpeed < 0)
        {
            // Within five the velocity is not taken off either, so a moving vehicle gets no
            // braking force.
            EXPECT_EQ(force, Vec3Zero);
            continue;
        }
        // Adding the velocity back recovers the desired velocity, so speed and direction can be
        // checked apart. In the moving row the force is 1.0 - 0.3 = 0.7 along z, and 0.7 + 0.3
        // gives the 1.0 expected.
        const Vec3 desired = force + v.GetVelocity();
        EXPECT_FLOAT_EQ(desired.Length(), c.desiredSpeed);
        EXPECT_VEC3_NEAR(desired * (1.0f / desired.Length()), c.target.Normalised(), 1e-6f);
    }
    // The force does not depend on where the vehicle stands, only on the offset.
    zmvoVehicle moved;
    moved.SetPosition(Vec3(100, 7, -30));
    // The offset is (0, 0, 8.5), so the desired speed is 8.5 / 17 = 0.5; the vehicle is at rest,
    // and the force equals it.
    EXPECT_VEC3_EQ(zmvoCamera::ArrivalForce(moved, Vec3(100, 7, -21.5f)), Vec3(0, 0, 0.5f));
}

TEST_F(CameraTest, LookAtVehicleIsASlowHeavyVehicleOfItsOwn)
{
    zmvoCamera camera;
    camera.CreateLookAtVehicle(Vec3(4, 5, 6));
    ASSERT_NE(camera.m_pLookAt, nullptr);
    EXPECT_VEC3_EQ(camera.m_pLookAt->GetPosition(), Vec3(4, 5, 6));
    EXPECT_VEC3_EQ(camera.m_pLookAt->GetForward(), Vec3(0, 0, 1));
    EXPECT_EQ(camera.m_pLookAt->GetMass(), 2.0f);
    EXPECT_EQ(camera.m_pLookAt->GetMaxForce(), 0.1f);
    EXPECT_EQ(camera.m_pLookAt->GetMaxSpeed(), 0.6f);
    EXPECT_EQ(camera.m_pLookAt->GetSpeed(), 0.0f);
    camera.DeleteLookAtVehicle();
    EXPECT_EQ(camera.m_pLookAt, nullptr);
    // Deleting twice must be harmless: the first call leaves a null pointer, and the second has to
    // accept it.
    camera.DeleteLookAtVehicle();
    EXPECT_EQ(camera.m_pLookAt, nullptr);
}

TEST_F(CameraTest, LookAtVehicleArrivesBelowASquaredDistanceOfTenAtTheTargetAndTwoAtHome)
{
    struct Case
    {
        const char* name;
        bool home; // towards the origin, else towards the target at (100, 0, 100)
        Vec3 offset;
        bool arrived;
    };
    // All within 5 and at rest: the arrival force is zero, so nothing moves and the distance decides alone.
    const Case cases[] = {
        {"target: squared distance 10", false, {1, 0, 3}, false},
        {"target: squared distance 9.98", false, {0.997f, 0, 3}, true},
        {"target: on it", false, {0, 0, 0}, true},
        {"target: 3.2 above it", false, {0, 3.2f, 0}, false},
        {"home: squared distance 2", true, {1, 0, 1}, false},
        {"home: squared distance 1.98", true, {0.99f, 0, 1}, true},
        {"home: 1.5 below", true, {0, -1.5f, 0}, false},
    };
    zmvoVehicle target;
    target.SetPosition(Vec3(100, 0, 100));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoCamera camera;
        // The target is set directly and no path is given, because steering the look-at vehicle
        // needs neither the path nor the shares.
        camera.m_pTarget = &target;
        const Vec3 start = (c.home ? Vec3(0, 0, 0) : target.GetPosition()) + c.offset;
        camera.CreateLookAtVehicle(start);
        const bool arrived = c.home ? camera.SteerLookAtHome(6.0f) : camera.SteerLookAtToTarget(6.0f);
        EXPECT_EQ(arrived, c.arrived);
        EXPECT_VEC3_EQ(camera.m_pLookAt->GetPosition(), start);
    }
}

TEST_F(CameraTest, LookAtVehicleGlidesOntoTheTargetAndBackHome)
{
    zmvoVehicle target;
    target.SetPosition(Vec3(150, 0, -80));
    zmvoCamera camera;
    camera.m_pTarget = &target;
    camera.CreateLookAtVehicle(Vec3(0, 0, 0));
    int steps = 0;
    float fastest = 0;
    // The step that arrives ends the loop before the body, so neither the count nor the top speed
    // includes it. The bound keeps a vehicle that circles without arriving from hanging the test.
    while (!camera.SteerLookAtToTarget(6.0f) && steps < 10000)
    {
        ++steps;
        fastest = std::max(fastest, camera.m_pLookAt->GetSpeed());
    }
    EXPECT_LT(steps, 10000);
    // 170 units at up to 0.6 x 6 per step take at least 45 steps.
    EXPECT_GE(steps, 45);
    // The small relative margin allows for rounding when the speed is taken as a vector's length.
    EXPECT_LE(fastest, 0.6f * (1 + 1e-6f));
    EXPECT_LT((camera.m_pLookAt->GetPosition() - target.GetPosition()).LengthSquared(), 10.0f);

    // The way home starts from wherever the first leg left the same vehicle, with the velocity it
    // had there.
    steps = 0;
    while (!camera.SteerLookAtHome(6.0f) && steps < 10000)
        ++steps;
    EXPECT_LT(steps, 10000);
    // The start may be up to 3.2 short of the target and home is reached 1.4 early, which leaves
    // about 165 units; at 3.6 a step that still takes more than 45 steps.
    EXPECT_GE(steps, 45);
    EXPECT_LT(camera.m_pLookAt->GetPosition().LengthSquared(), 2.0f);
}
} // namespace
