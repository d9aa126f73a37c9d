// A Zib's own tests and actions: Mavo near and far, the claim, the reach and the kick of an icon, the walk area, and
// what its construction draws.
#include "actors/zib_fixture.h"
#include "actors/zmvoZibWanderState.h"
#include "shell/zmvoScreenMetrics.h"

#include <cmath>
#include <vector>

namespace
{
using zib_test::SeedWhoseFirstDraw;
using zib_test::WorldXWithSquare;
using zib_test::ZibTest;

// Both limits are strict, and the band between them is neither near nor far. A flight begun below
// 18000 therefore does not end until the distance has passed 20000, and small moves around one
// limit cannot flip the state back and forth.
TEST_F(ZibTest, MavoIsNearBelow18000AndFarAbove20000SquaredOverAllThreeAxes)
{
    struct Case
    {
        Vec3 offset; // Mavo's place from the Zib's
        bool near, far;
    };
    const Case cases[] = {
        {Vec3(134.0f, 0.0f, 0.0f), true, false},   // 17956
        {Vec3(120.0f, 0.0f, 60.0f), false, false}, // exactly 18000
        {Vec3(0.0f, 120.0f, 60.0f), false, false}, // the height counts as well
        {Vec3(0.0f, 134.0f, 0.0f), true, false},   {Vec3(140.0f, 0.0f, 20.0f), false, false}, // exactly 20000
        {Vec3(0.0f, 142.0f, 0.0f), false, true},                                              // 20164
        {Vec3(-142.0f, 0.0f, 0.0f), false, true},
    };
    // Away from the origin, so a test that used Mavo's position alone instead of the difference
    // would fail.
    auto zib = MakeZib(Vec3(10.0f, 0.0f, -20.0f));
    for (const Case& c : cases)
    {
        swLightManager->m_vMavoPosition = zib->GetPosition() + c.offset;
        EXPECT_EQ(zib->IsNearMavo(), c.near) << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
        EXPECT_EQ(zib->IsFarFromMavo(), c.far) << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
    }
}

TEST_F(ZibTest, ClaimTakesTheFirstFreeIconOfTheListBelow5000Horizontally)
{
    MakeIcons(3);
    auto zib = MakeZib();
    auto other = MakeZib();
    // The limit can only be tested exactly if some float coordinate squares to exactly 5000 after
    // passing through the body's tenth; a result of 0 means there is none.
    const float at5000 = WorldXWithSquare(5000.0f);
    ASSERT_NE(at5000, 0.0f);

    // Exactly 5000 away, and high above: the height does not count, the distance is not below the limit.
    PlaceIcon(0, Vec3(at5000, 300.0f, 0.0f));
    // The other two icons are still parked thousands of units away, so only icon 0 could be
    // claimed.
    EXPECT_FALSE(zib->ClaimNearbyIcon());
    EXPECT_EQ(Icons()[0].claimedBy, nullptr);

    // Two within reach: the first in the list, though the other is nearer.
    PlaceIcon(1, Vec3(0.0f, 0.0f, 60.0f));
    PlaceIcon(2, Vec3(0.0f, 0.0f, 5.0f));
    // Icon 1 is 3600 squared away and icon 2 only 25, yet the search stops at the first free one
    // below the limit.
    EXPECT_TRUE(zib->ClaimNearbyIcon());
    EXPECT_EQ(Icons()[1].claimedBy, zib.get());
    EXPECT_EQ(Icons()[2].claimedBy, nullptr);

    // A claimed icon is never claimed again: the other Zib gets the free one, then none.
    EXPECT_TRUE(other->ClaimNearbyIcon());
    EXPECT_EQ(Icons()[1].claimedBy, zib.get());
    EXPECT_EQ(Icons()[2].claimedBy, other.get());
    // Only icon 0 is still free, and it lies exactly at the limit.
    EXPECT_FALSE(other->ClaimNearbyIcon());
    EXPECT_EQ(Icons()[1].claimedBy, zib.get());
}

TEST_F(ZibTest, ReachedBelow600HorizontallyOrOnceTheIconIsBelowTheGround)
{
    MakeIcons(1);
    auto zib = MakeZib();
    const float at600 = WorldXWithSquare(600.0f);
    ASSERT_NE(at600, 0.0f);
    struct Case
    {
        const char* what;
        Vec3 icon;
        bool claimed, reached;
    };
    // A claim is needed in every case; after that either test is enough. Both limits are strict:
    // 24 units are 576 squared and count, exactly 600 does not, and a height of -20 is not yet
    // below the ground while -21 is.
    const Case cases[] = {
        {"near but not claimed", Vec3(1.0f, 0.0f, 0.0f), false, false},
        {"claimed, just within", Vec3(0.0f, 0.0f, 24.0f), true, true},
        {"claimed, exactly 600", Vec3(at600, 0.0f, 0.0f), true, false},
        {"claimed, far, at -20", Vec3(900.0f, -20.0f, 0.0f), true, false},
        {"claimed, far, below -20", Vec3(900.0f, -21.0f, 0.0f), true, true},
        {"not claimed, below -20", Vec3(900.0f, -21.0f, 0.0f), false, false},
    };
    for (const Case& c : cases)
    {
        PlaceIcon(0, c.icon);
        // Written on every row, because the claim of the row before would otherwise stay.
        Icons()[0].claimedBy = c.claimed ? zib.get() : nullptr;
        EXPECT_EQ(zib->HasReachedIcon(), c.reached) << c.what;
    }
}

// The velocity a kick gives: 11 physics units along (dx, rise, dz), made unit.
neV3 Velocity(size_t k)
{
    return swPhysicsIconWrapper->GetIcons()[k].body->GetVelocity();
}

// The world is never stepped here, so the icon keeps its place and each seed kicks along the same
// line.
TEST_F(ZibTest, KickPastFrame62SendsTheIconAwayAt11WithARiseAndDropsTheClaim)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(100.0f, 0.0f, 50.0f));
    PlaceIcon(0, Vec3(130.0f, 0.0f, 10.0f)); // (30, -40) away horizontally: 50 long
    for (unsigned seed : {3u, 77u, 1234u, 99999u})
    {
        Icons()[0].claimedBy = zib.get();
        neV3 rest;
        rest.SetZero();
        // Clears the velocity left by the previous seed's kick, so the check at frame 62 can tell
        // that nothing was done.
        Icons()[0].body->SetVelocity(rest);

        // At exactly 62 nothing happens.
        zib->m_fFrame = 62.0f;
        EXPECT_FALSE(zib->KickIcon());
        EXPECT_EQ(Icons()[0].claimedBy, zib.get());
        EXPECT_EQ(Velocity(0)[0], 0.0f);

        srand(seed);
        // Works out in advance the rise KickIcon will draw, from 0 to 18. The generator is then
        // seeded again, because this draw has used up the first number.
        const float rise = 18.0f * static_cast<float>(rand()) / 32767.0f;
        srand(seed);
        zib->m_fFrame = 62.5f;
        // The return value tells whether the kick is over, not whether an icon was kicked.
        EXPECT_FALSE(zib->KickIcon()) << "the kick is not over before frame 76";
        EXPECT_EQ(Icons()[0].claimedBy, nullptr);
        const neV3 v = Velocity(0);
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(length, 11.0f, 1e-3f) << seed;
        // Along the line from the Zib to the icon, rising by `rise` over its 50 units.
        EXPECT_NEAR(v[0] / v[2], 30.0f / -40.0f, 1e-4f) << seed;
        // The ratio of x to z is the same for the opposite direction, so the sign has to be
        // checked on its own.
        EXPECT_GT(v[0], 0.0f);
        const float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
        // Making the velocity unit length scales all parts alike and keeps this slope: a rise of 9
        // gives 9 / 50 = 0.18.
        EXPECT_NEAR(v[1] / horizontal, rise / 50.0f, 1e-4f) << seed;
        EXPECT_GE(v[1], 0.0f);
        // The steepest kick rises 18 over 50, a line about 53.1 long, so its upward part is 11 *
        // 18 / 53.1, about 3.73.
        EXPECT_LE(v[1], 11.0f * 18.0f / std::sqrt(18.0f * 18.0f + 50.0f * 50.0f) + 1e-3f);
    }
}

TEST_F(ZibTest, KickIsOverPast76WithOrWithoutAClaim)
{
    MakeIcons(1);
    auto zib = MakeZib();
    PlaceIcon(0, Vec3(30.0f, 0.0f, 0.0f));
    for (float frame : {40.0f, 62.0f, 76.0f})
    {
        zib->m_fFrame = frame;
        EXPECT_FALSE(zib->KickIcon()) << frame;
    }
    zib->m_fFrame = 76.5f;
    EXPECT_TRUE(zib->KickIcon());
    Icons()[0].claimedBy = zib.get();
    // A claim still held past 76 is kicked and dropped in the same call that reports the end, so
    // it does not outlive the kick.
    EXPECT_TRUE(zib->KickIcon());
    EXPECT_EQ(Icons()[0].claimedBy, nullptr);
}

// The direction is the zero vector here, which has no unit length. The velocity must come out as
// zero and not as a division by zero.
TEST_F(ZibTest, KickStraightUnderTheZibWithoutRiseStopsTheIconAndStillDropsTheClaim)
{
    MakeIcons(1);
    auto zib = MakeZib(Vec3(20.0f, 0.0f, 30.0f));
    PlaceIcon(0, Vec3(20.0f, 0.0f, 30.0f));
    // The icon moves beforehand, so zeros afterwards show that the velocity was written.
    neV3 moving;
    moving.Set(1.0f, 2.0f, 3.0f);
    Icons()[0].body->SetVelocity(moving);
    Icons()[0].claimedBy = zib.get();
    // A draw of 0 gives no rise; any other would send the icon straight up. It is seeded after
    // MakeZib, whose constructor draws too.
    SeedWhoseFirstDraw([](int r) { return r == 0; });
    zib->m_fFrame = 63.0f;
    zib->KickIcon();
    const neV3 v = Velocity(0);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(Icons()[0].claimedBy, nullptr);
}

TEST_F(ZibTest, TwoClaimsAreKickedInIconListOrderOnePerCall)
{
    MakeIcons(2);
    auto zib = MakeZib();
    PlaceIcon(0, Vec3(10.0f, 0.0f, 0.0f));
    PlaceIcon(1, Vec3(0.0f, 0.0f, 10.0f));
    // Set by hand, one Zib can hold two claims. The frame stays at 70 between the calls, so the
    // second call finds the kick still due and takes the next claimed icon.
    Icons()[0].claimedBy = zib.get();
    Icons()[1].claimedBy = zib.get();
    zib->m_fFrame = 70.0f;
    zib->KickIcon();
    EXPECT_EQ(Icons()[0].claimedBy, nullptr);
    EXPECT_EQ(Icons()[1].claimedBy, zib.get());
    EXPECT_GT(Velocity(0)[0], 0.0f);
    zib->KickIcon();
    EXPECT_EQ(Icons()[1].claimedBy, nullptr);
    EXPECT_GT(Velocity(1)[2], 0.0f);
}

TEST_F(ZibTest, TheWalkAreaKeeps8UnitsFromTheScreenEdgeItsBorderInside)
{
    // The standard screen: |x| <= 504, |z| <= 376.
    struct Case
    {
        Vec3 p;
        bool outside, insideX, insideZ;
    };
    // The limits are 1024 / 2 - 8 = 504 and 768 / 2 - 8 = 376, and a point on the border is still
    // inside. Height plays no part, as the row at 900 shows.
    const Case cases[] = {
        {Vec3(504.0f, 0.0f, 0.0f), false, true, true},          {Vec3(-504.0f, 0.0f, 376.0f), false, true, true},
        {Vec3(504.01f, 0.0f, 0.0f), true, false, true},         {Vec3(-504.01f, 0.0f, 0.0f), true, false, true},
        {Vec3(0.0f, 0.0f, 376.01f), true, true, false},         {Vec3(0.0f, 0.0f, -376.01f), true, true, false},
        {Vec3(600.0f, 0.0f, -400.0f), true, false, false},      {Vec3(0.0f, 900.0f, 0.0f), false, true, true},
        {Vec3(0.8f * 1024.0f, 0.0f, 10.0f), true, false, true}, // where every Zib starts
    };
    auto zib = MakeZib();
    for (const Case& c : cases)
    {
        zib->SetPosition(c.p);
        EXPECT_EQ(zib->IsOutsideWalkArea(), c.outside) << c.p.x << ", " << c.p.z;
        // These two take a point rather than using the Zib's own position. In each row the Zib is
        // outside exactly when at least one of them is false.
        EXPECT_EQ(zib->IsInsideWalkAreaX(c.p), c.insideX) << c.p.x << ", " << c.p.z;
        EXPECT_EQ(zib->IsInsideWalkAreaZ(c.p), c.insideZ) << c.p.x << ", " << c.p.z;
    }
}

TEST_F(ZibTest, ConstructionDrawsLimitThenFrameThenPlaceWithinTheirRanges)
{
    for (unsigned seed = 0; seed < 2000; ++seed)
    {
        srand(seed);
        // Reading the three numbers first and seeding again lets the test predict each value. An
        // extra or reordered draw in the constructor would shift them.
        const int r1 = rand(), r2 = rand(), r3 = rand();
        srand(seed);
        zmvoZib zib(nullptr);
        // The cast cuts the fraction off, so this has to be the same float expression as the
        // constructor's to match exactly.
        ASSERT_EQ(zib.m_iWanderLimit, static_cast<int>(120.0f + 40.0f * static_cast<float>(r1) / 32767.0f)) << seed;
        ASSERT_GE(zib.m_iWanderLimit, 120);
        ASSERT_LE(zib.m_iWanderLimit, 160);
        ASSERT_EQ(zib.m_iWanderCount, 0);
        ASSERT_FLOAT_EQ(zib.m_fFrame, 15.0f + 15.0f * static_cast<float>(r2) / 32767.0f) << seed;
        ASSERT_GE(zib.m_fFrame, 15.0f);
        ASSERT_LE(zib.m_fFrame, 30.0f);
        const Vec3 p = zib.GetPosition();
        ASSERT_EQ(p.x, 0.8f * 1024.0f);
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_FLOAT_EQ(p.z, 384.0f * static_cast<float>(r3) / 32767.0f) << seed;
        ASSERT_GE(p.z, 0.0f);
        ASSERT_LE(p.z, 384.0f);
    }
    // The top of the wander range needs the largest draw.
    SeedWhoseFirstDraw([](int r) { return r == 32767; });
    // Each construction uses up several draws, so the generator is seeded anew before each one. A
    // draw of 32766 gives about 159.999, which is cut to 159.
    EXPECT_EQ(zmvoZib(nullptr).m_iWanderLimit, 160);
    SeedWhoseFirstDraw([](int r) { return r == 32766; });
    EXPECT_EQ(zmvoZib(nullptr).m_iWanderLimit, 159);
}

TEST_F(ZibTest, ANewZibWandersWithoutEnterIsTunedAndStandsWhereItsWorldMatrixSays)
{
    srand(5);
    zmvoZib zib(nullptr);
    ASSERT_NE(zib.m_pStateMachine, nullptr);
    // Installed without Enter, so the random start frame survives. One above 24 goes back to 1 on
    // the first advance.
    EXPECT_EQ(zib.m_pStateMachine->GetCurrentState(), zmvoZibWanderState::Instance());
    EXPECT_EQ(zib.m_pStateMachine->GetPreviousState(), nullptr);
    EXPECT_GE(zib.m_fFrame, 15.0f) << "the wander state's Enter would have set frame 1";
    EXPECT_EQ(zib.GetMass(), 1.0f);
    EXPECT_EQ(zib.GetSpeed(), 0.0f);
    EXPECT_EQ(zib.GetMaxForce(), 1.0f);
    EXPECT_EQ(zib.GetMaxSpeed(), 5.0f);
    EXPECT_EQ(zib.GetRadius(), 38.0f);
    // No mesh, no extent: the scale divides nothing by zero.
    EXPECT_TRUE(std::isfinite(zib.m_fScale));
    EXPECT_GT(zib.m_fScale, 0.0f);
    // The lamps read the world matrix before the first draw composes it: it already stands at the Zib.
    const Vec3 p = zib.GetPosition();
    // The fourth row of the matrix holds the translation.
    EXPECT_FLOAT_EQ(zib.m_matWorld._41, p.x);
    EXPECT_FLOAT_EQ(zib.m_matWorld._42, p.y);
    EXPECT_FLOAT_EQ(zib.m_matWorld._43, p.z);
    EXPECT_EQ(zib.m_matWorld._44, 1.0f);
}

TEST(ZibScale, ScreenHeightOver28RadiiAndOneWithoutExtent)
{
    // This test does not use the fixture, so it has to set the screen itself.
    zmvo_test::use_standard_screen();
    EXPECT_FLOAT_EQ(zmvoZib::ScaleForRadius(28.0f, 2.0f), 768.0f / 56.0f);
    EXPECT_EQ(zmvoZib::ScaleForRadius(28.0f, 0.0f), 1.0f);
    EXPECT_EQ(zmvoZib::ScaleForRadius(28.0f, -1.0f), 1.0f);
    // Every ordered comparison with NaN is false, so the scale has to ask whether the radius is
    // above zero; asking whether it is zero or less would let NaN through to the division.
    EXPECT_EQ(zmvoZib::ScaleForRadius(28.0f, std::nanf("")), 1.0f);
}

} // namespace
