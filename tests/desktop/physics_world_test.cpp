// The desktop's physics world on the real kit: the simulator's size, the items' identifiers and bodies, the fixed
// ground and boxes, and the icon wrapper's lists as icons fall off the world and come back.
#include <gtest/gtest.h>

#include "desktop/DesktopItem.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "engine/zmvoEngine.h"
#include "support/desktop_world.h"
#include "support/standard_screen.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// The ID starts at 999 so that a test can see build() overwrite it. With bounds_height 60 the rect
// runs from top 10 to bottom 70; as the top is not 0, code that took bottom alone for the height
// would give a wrong place for the title.
DesktopItem item_at(float x, float z, int bounds_height, int title_width, int title_height)
{
    DesktopItem item;
    std::memset(&item, 0, sizeof(item));
    item.ID = 999;
    item.x = x;
    item.z = z;
    item.rect = {0, 10, 75, 10 + bounds_height};
    item.titleWidth = title_width;
    item.titleHeight = title_height;
    return item;
}

neV3 v3(float x, float y, float z)
{
    neV3 v;
    return v.Set(x, y, z);
}

// A 1024 x 768 screen with 32-pixel icons; a wrapper of its own (it owns the simulator) and an engine without a
// device, so nothing is drawn.
class PhysicsWorld : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zmvo_test::use_standard_screen();
    }
    // The items are changed: each ID becomes the item's position in the list. Every test of this
    // fixture calls this before it looks at the engine or the wrapper.
    void build(std::vector<DesktopItem>& items)
    {
        world_.build(items);
    }
    // Simulator steps alone: no icon leaves the wrapper's lists.
    void advance(int frames)
    {
        world_.step(frames);
    }

    // Must stay declared before the two members below: members are initialised in declaration
    // order, and both of them are taken from world_. They only refer to its engine and wrapper and
    // own nothing.
    zmvo_test::DesktopWorld world_;
    zmvoEngine& engine_ = world_.engine();
    zmvoPhysicsIconWrapper* wrapper_ = &world_.wrapper();
};

TEST(PhysicsSizeInfo, HoldsEveryPairOfTheBodiesOfNItems)
{
    struct Case
    {
        size_t n;
        s32 rigid, pairs, geometries;
    };
    // Each item brings two rigid bodies, and five fixed ones are always added, so n items make b =
    // 2n + 5 bodies with one geometry each. Every body may overlap every other, which takes b(b -
    // 1) / 2 pairs: for n = 3, b = 11 and 11 * 10 / 2 = 55.
    const Case cases[] = {{0, 0, 10, 5}, {1, 2, 21, 7}, {3, 6, 55, 11}, {1000, 2000, 2005 * 2004 / 2, 2005}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        const neSimulatorSizeInfo info = zmvoEngine::DesktopSizeInfo(c.n);
        EXPECT_EQ(info.rigidBodiesCount, c.rigid);
        EXPECT_EQ(info.animatedBodiesCount, 5);
        EXPECT_EQ(info.rigidParticleCount, 0);
        EXPECT_EQ(info.controllersCount, 1);
        EXPECT_EQ(info.overlappedPairsCount, c.pairs);
        EXPECT_EQ(info.geometriesCount, c.geometries);
        EXPECT_EQ(info.constraintsCount, 100);
        EXPECT_EQ(info.constraintSetsCount, 100);
        EXPECT_EQ(info.constraintBufferSize, 2000);
        EXPECT_EQ(info.sensorsCount, 100);
        EXPECT_EQ(info.terrainNodesStartCount, 0);
        EXPECT_EQ(info.terrainNodesGrowByCount, -1);
    }
}

TEST_F(PhysicsWorld, AnEmptyDesktopHoldsOnlyTheFiveFixedBodies)
{
    std::vector<DesktopItem> items;
    build(items);
    ASSERT_NE(engine_.m_pSimulator, nullptr);
    EXPECT_EQ(wrapper_->GetSimulator(), engine_.m_pSimulator);
    EXPECT_TRUE(wrapper_->GetIcons().empty());
    EXPECT_TRUE(wrapper_->GetTitles().empty());
    EXPECT_TRUE(wrapper_->GetFallenIcons().empty());
    for (neAnimatedBody* body : engine_.m_pGroundAndWalls)
        EXPECT_NE(body, nullptr);
}

TEST_F(PhysicsWorld, FixedBodiesLieWhereTheGroundAndTheFourBoxesBelong)
{
    std::vector<DesktopItem> items;
    build(items);
    // The whole screen in physics units, a tenth of a unit for each pixel. The origin is the
    // screen's centre, so its edges lie at half of these: 51.2 to the sides, 38.4 to top and
    // bottom.
    const float w = 102.4f, h = 76.8f;
    const float centres[5][3] = {{0, -5, 0}, {-15, -h, 0}, {15, h, 0}, {-w, 0, -15}, {w, 0, 15}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const neV3 p = engine_.m_pGroundAndWalls[i]->GetPos();
        EXPECT_FLOAT_EQ(p[0], centres[i][0]);
        EXPECT_FLOAT_EQ(p[1], centres[i][1]);
        EXPECT_FLOAT_EQ(p[2], centres[i][2]);
    }
}

// An icon and its title are tied together only by having the same index in the two lists. That
// holds as long as no icon has left its list, as here, where no step is made.
TEST_F(PhysicsWorld, ItemsGetTheirListPositionAsIdentifierAndAnIconThenATitleBodyHighAboveTheirPlace)
{
    std::vector<DesktopItem> items = {item_at(-475, 350, 60, 50, 26), item_at(0, 0, 41, 71, 13),
                                      item_at(123.5f, -200, 75, 40, 39)};
    build(items);
    ASSERT_EQ(wrapper_->GetIcons().size(), 3u);
    ASSERT_EQ(wrapper_->GetTitles().size(), 3u);
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(i);
        const DesktopItem& item = items[i];
        EXPECT_EQ(item.ID, i);
        const IconBody& icon = wrapper_->GetIcons()[i];
        EXPECT_EQ(icon.iconID, i);
        EXPECT_EQ(icon.width, 32);
        EXPECT_EQ(icon.height, 32);
        EXPECT_EQ(icon.claimedBy, nullptr);
        const neV3 ip = icon.body->GetPos();
        EXPECT_FLOAT_EQ(ip[0], item.x * 0.1f);
        EXPECT_FLOAT_EQ(ip[1], 10.0f);
        EXPECT_FLOAT_EQ(ip[2], item.z * 0.1f);
        EXPECT_FLOAT_EQ(icon.body->GetMass(), 0.5f);
        EXPECT_FLOAT_EQ(icon.body->GetSleepingParameter(), 0.5f);

        const IconBody& title = wrapper_->GetTitles()[i];
        // Titles carry no identifier of their own; the field is 0 for each of them, whatever the
        // item.
        EXPECT_EQ(title.iconID, 0);
        EXPECT_EQ(title.width, item.titleWidth);
        EXPECT_EQ(title.height, item.titleHeight);
        EXPECT_NE(title.body, icon.body);
        const neV3 tp = title.body->GetPos();
        EXPECT_FLOAT_EQ(tp[0], item.x * 0.1f);
        EXPECT_FLOAT_EQ(tp[1], 10.0f);
        // The title's body lies half the bounds' height towards the bottom of the screen. Item 0
        // gives (350 - 60 / 2) * 0.1 = 32. The division must be in floating point: item 1 has the
        // odd height 41, and its half is 20.5, not 20.
        EXPECT_FLOAT_EQ(tp[2], (item.z - float(item.rect.bottom - item.rect.top) / 2) * 0.1f);
        EXPECT_FLOAT_EQ(title.body->GetMass(), 0.5f);
        // Both start level.
        const neM3 r = icon.body->GetRotationM3();
        EXPECT_FLOAT_EQ(r[1][1], 1.0f);
    }
}

// Where an icon dropped at a place comes to rest, after 8 simulated seconds.
TEST_F(PhysicsWorld, IconsRestOnTheGroundOnlyInsideTheScreenRectangle)
{
    struct Case
    {
        const char* where;
        float x, z;     // world units
        float rest_y;   // physics units; below -200: gone
    };
    // Places are scaled by 0.1 and compared with the edges at 51.2 and 38.4: x = 540 becomes 54
    // and misses the ground. An icon at rest has its centre 0.5 above what carries it. x = -560
    // becomes -56, which is off the ground but still over body 1, whose end is at -66.2; with z =
    // 200, or 20, it is also past that body's 5 units to either side.
    const Case cases[] = {
        {"screen centre", 0, 0, 0.5f},
        {"near the top left corner", -490, 370, 0.5f},
        {"beyond the right edge", 540, 0, -1000.0f},
        {"beyond the top edge", 0, 420, -1000.0f},
        {"beyond the bottom edge", 200, -420, -1000.0f},
        // Body 1 reaches 15 units beyond the left edge, 10 deep about z = 0, its top at -0.5h.
        {"beyond the left edge, over body 1", -560, 0, -38.4f + 0.5f},
        {"beyond the left edge, away from body 1", -560, 200, -1000.0f},
    };
    std::vector<DesktopItem> items;
    for (const Case& c : cases)
        items.push_back(item_at(c.x, c.z, 0, 1, 1));
    build(items);
    // The tiny titles start right under their icons; take them far out of the way.
    for (size_t i = 0; i < items.size(); ++i)
        wrapper_->GetTitles()[i].body->SetPos(v3(3000.0f + 100.0f * float(i), 500.0f, 3000.0f));
    // 240 steps make the 8 seconds, 30 to a second. As cleanupFallenIcons() is not called, the
    // fallen icons stay in the list and index i still belongs to case i below.
    advance(240);
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(cases[i].where);
        const float y = wrapper_->GetIcons()[i].body->GetPos()[1];
        // The -1000 in the table is only a mark for "gone": the exact depth after 8 seconds is not
        // tested, just that the icon is below the height at which the wrapper gives it up.
        if (cases[i].rest_y < -200.0f)
            EXPECT_LT(y, -200.0f);
        else
            EXPECT_NEAR(y, cases[i].rest_y, 0.1f);
    }
}

TEST_F(PhysicsWorld, ShutDownFreesTheFixedBodiesAndLeavesTheSimulatorToTheWrapper)
{
    std::vector<DesktopItem> items = {item_at(0, 0, 60, 40, 13)};
    build(items);
    // Kept beforehand, because DoShutdown() clears the engine's pointer while the simulator itself
    // lives on.
    neSimulator* simulator = engine_.m_pSimulator;
    engine_.DoShutdown();
    EXPECT_EQ(engine_.m_pSimulator, nullptr);
    for (neAnimatedBody* body : engine_.m_pGroundAndWalls)
        EXPECT_EQ(body, nullptr);
    EXPECT_EQ(wrapper_->GetSimulator(), simulator);
    // The icon still falls, now with no ground under it.
    for (int i = 0; i < 10; ++i)
        simulator->Advance(0.033f, 1, nullptr);
    EXPECT_LT(wrapper_->GetIcons()[0].body->GetPos()[1], 10.0f);
}

// The wrapper over a simulator of its own with bodies placed by hand.
class IconWrapper : public ::testing::Test
{
  protected:
    // Four icons with identifiers 0 to 3, which at first equal their list positions, at x =
    // identifier and height 10. No test of this fixture advances the simulator, so a body stays
    // exactly where a test puts it.
    void SetUp() override
    {
        neSimulatorSizeInfo info;
        simulator_ = neSimulator::CreateSimulator(info, &allocator_, nullptr);
        wrapper_ = std::make_unique<zmvoPhysicsIconWrapper>();
        wrapper_->Init(nullptr, simulator_);
        for (unsigned short id = 0; id < 4; ++id)
        {
            neRigidBody* body = simulator_->CreateRigidBody();
            body->SetPos(v3(float(id), 10.0f, 0.0f));
            wrapper_->AddIcon(id, body, 32, 32);
        }
    }
    std::vector<unsigned short> ids(const std::vector<IconBody>& list)
    {
        std::vector<unsigned short> out;
        for (const IconBody& r : list)
            out.push_back(r.iconID);
        return out;
    }
    // Looks through both lists, so an icon is found before and after its fall. The tests use the
    // result unchecked and must ask only for identifiers they added with a body.
    neRigidBody* body_of(unsigned short id)
    {
        for (auto* list : {&wrapper_->GetIcons(), &wrapper_->GetFallenIcons()})
            for (IconBody& r : *list)
                if (r.iconID == id)
                    return r.body;
        return nullptr;
    }

    // Declared before wrapper_ and therefore destroyed after it: the wrapper owns the simulator,
    // which was created with this allocator. simulator_ is only a second pointer to it and must
    // not be freed here.
    neAllocatorDefault allocator_;
    neSimulator* simulator_ = nullptr;
    std::unique_ptr<zmvoPhysicsIconWrapper> wrapper_;
};

// The limit itself still counts as in play; only a height strictly less than -200 is a fall.
TEST_F(IconWrapper, AnIconAtMinus200StaysInPlayAndOneBelowFallsAtTheNextCall)
{
    body_of(1)->SetPos(v3(1, -200.0f, 0));
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 1, 2, 3}));
    EXPECT_TRUE(wrapper_->GetFallenIcons().empty());

    body_of(1)->SetPos(v3(1, -200.01f, 0));
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 2, 3}));
    EXPECT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{1}));
    // The body stays in the simulator, untouched.
    EXPECT_FLOAT_EQ(body_of(1)->GetPos()[1], -200.01f);
}

// Each call moves at most one icon, the first in the list that is low enough, not the lowest: 2 at
// -300 goes before 3 at -500. A third call finds nothing more to move.
TEST_F(IconWrapper, TwoIconsSinkingTogetherFallInTwoCallsInListOrder)
{
    body_of(3)->SetPos(v3(3, -500, 0));
    body_of(2)->SetPos(v3(2, -300, 0));
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{2}));
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{2, 3}));
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 1}));
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(wrapper_->GetFallenIcons().size(), 2u);
}

TEST_F(IconWrapper, AnIconWithoutABodyNeverFallsAndDoesNotStopTheOthersFalling)
{
    wrapper_->AddIcon(9, nullptr, 32, 32);
    body_of(2)->SetPos(v3(2, -300, 0));
    wrapper_->cleanupFallenIcons();
    // The first call has icon 2 to take, which stands before 9 in the list. The second finds no
    // sunk icon left and has to pass the one without a body.
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{2}));
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 1, 3, 9}));
}

TEST_F(IconWrapper, ARecycledIconComesBackAtRestFourUnitsAboveItsPlaceWithItsOrientationAndClaim)
{
    // Only the address matters: it stands for an owner and is compared, not read.
    int zib = 0;
    wrapper_->GetIcons()[1].claimedBy = &zib;
    neRigidBody* body = body_of(1);
    neM3 turned;
    // A quarter turn about the z axis, easily told from the level orientation: the two entries
    // checked at the end would both be 0 there.
    turned.M[0].Set(0, 1, 0);
    turned.M[1].Set(-1, 0, 0);
    turned.M[2].Set(0, 0, 1);
    body->SetRotation(turned);
    body->SetVelocity(v3(3, -40, 2));
    body->SetPos(v3(1, -250, 0));
    wrapper_->cleanupFallenIcons();
    ASSERT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{1}));
    EXPECT_EQ(wrapper_->GetFallenIcons()[0].claimedBy, &zib);
    // The claim stays in the fallen record, but the search covers only icons in play.
    EXPECT_EQ(wrapper_->FindIconClaimedBy(&zib), nullptr);

    // The height 999 is ignored. x and z are scaled by 0.1 to -12 and 4.5, and the body is put at
    // height 4.
    Vec3 place(-120.0f, 999.0f, 45.0f);
    wrapper_->LastIconWasRecycled(1, &place);
    EXPECT_TRUE(wrapper_->GetFallenIcons().empty());
    // The icon returns at the end of the list, so from now on list positions and identifiers
    // differ: icon 1 is at index 3.
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 2, 3, 1}));
    const neV3 p = body->GetPos();
    EXPECT_FLOAT_EQ(p[0], -12.0f);
    EXPECT_FLOAT_EQ(p[1], 4.0f);
    EXPECT_FLOAT_EQ(p[2], 4.5f);
    EXPECT_TRUE(body->GetVelocity().IsZero());
    const neM3 r = body->GetRotationM3();
    EXPECT_NEAR(r[0][1], 1.0f, 1e-5f);
    EXPECT_NEAR(r[1][0], -1.0f, 1e-5f);
    EXPECT_EQ(wrapper_->GetIcons().back().claimedBy, &zib);
    EXPECT_EQ(wrapper_->FindIconClaimedBy(&zib), &wrapper_->GetIcons().back());
}

TEST_F(IconWrapper, RecyclingAnIconThatDidNotFallChangesNothing)
{
    body_of(2)->SetPos(v3(2, -250, 0));
    wrapper_->cleanupFallenIcons();
    Vec3 place(10, 0, 10);
    wrapper_->LastIconWasRecycled(0, &place);
    wrapper_->LastIconWasRecycled(77, &place);
    EXPECT_EQ(ids(wrapper_->GetIcons()), (std::vector<unsigned short>{0, 1, 3}));
    EXPECT_EQ(ids(wrapper_->GetFallenIcons()), (std::vector<unsigned short>{2}));
    // Icon 0 is in play and 77 is unknown. Had the call for 0 moved the body, its height would now
    // be 4.
    EXPECT_FLOAT_EQ(body_of(0)->GetPos()[1], 10.0f);
}

TEST_F(IconWrapper, FindIconClaimedByGivesTheFirstIconInPlayOfThatOwner)
{
    int a = 0, b = 0;
    EXPECT_EQ(wrapper_->FindIconClaimedBy(&a), nullptr);
    wrapper_->GetIcons()[2].claimedBy = &a;
    wrapper_->GetIcons()[3].claimedBy = &a;
    wrapper_->GetIcons()[0].claimedBy = &b;
    // Icons 2 and 3 have the same owner, and the first in list order is given. The result points
    // into the list itself, so adding or removing an icon can make it invalid.
    EXPECT_EQ(wrapper_->FindIconClaimedBy(&a), &wrapper_->GetIcons()[2]);
    EXPECT_EQ(wrapper_->FindIconClaimedBy(&b), &wrapper_->GetIcons()[0]);
    // Nobody's: the first unclaimed one.
    EXPECT_EQ(wrapper_->FindIconClaimedBy(nullptr), &wrapper_->GetIcons()[1]);
}

// A title far below the limit stays in its own list and does not show up among the fallen icons.
TEST_F(IconWrapper, TitlesAreNeverTestedForAFall)
{
    neRigidBody* body = simulator_->CreateRigidBody();
    body->SetPos(v3(0, -900, 0));
    wrapper_->AddTitle(body, 70, 26);
    wrapper_->cleanupFallenIcons();
    EXPECT_EQ(wrapper_->GetTitles().size(), 1u);
    EXPECT_EQ(wrapper_->GetTitles()[0].iconID, 0);
    EXPECT_EQ(wrapper_->GetTitles()[0].width, 70);
    EXPECT_TRUE(wrapper_->GetFallenIcons().empty());
}

TEST(IconWrapperRecord, SizesAreCutTo16Bits)
{
    zmvoPhysicsIconWrapper wrapper;
    // Only the low 16 bits are kept, unsigned: 0x12345 loses its leading 1, and -1 becomes 65535.
    // Neither Init() nor a body is needed to add a record.
    wrapper.AddIcon(5, nullptr, 0x12345, -1);
    ASSERT_EQ(wrapper.GetIcons().size(), 1u);
    EXPECT_EQ(wrapper.GetIcons()[0].width, 0x2345);
    EXPECT_EQ(wrapper.GetIcons()[0].height, 0xFFFF);
    EXPECT_EQ(wrapper.GetIcons()[0].iconID, 5);
    EXPECT_EQ(wrapper.GetIcons()[0].claimedBy, nullptr);
}

} // namespace
