// The local frame: identity, conversions, and that re-orthonormalisation keeps the basis orthonormal.
#include "steering/zmvoLocalFrame.h"
#include "steering_expect.h"

#include <cmath>

#include <windows.h>

namespace
{
// In the identity frame side points along -x, not +x: side is forward x up, and (0, 0, 1) x (0, 1,
// 0) gives (-1, 0, 0). The expected values in the other tests follow from this.
void ExpectIdentity(const zmvoLocalFrame& f)
{
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(-1, 0, 0));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(0, 1, 0));
    EXPECT_VEC3_EQ(f.GetForward(), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(f.GetPosition(), Vec3(0, 0, 0));
}

void ExpectOrthonormal(const zmvoLocalFrame& f, float tolerance)
{
    const Vec3 s = f.GetSide(), u = f.GetUp(), fw = f.GetForward();
    EXPECT_NEAR(s.Length(), 1.0f, tolerance);
    EXPECT_NEAR(u.Length(), 1.0f, tolerance);
    EXPECT_NEAR(fw.Length(), 1.0f, tolerance);
    EXPECT_NEAR(s.Dot(u), 0.0f, tolerance);
    EXPECT_NEAR(s.Dot(fw), 0.0f, tolerance);
    EXPECT_NEAR(u.Dot(fw), 0.0f, tolerance);
    // Lengths and dot products would also accept a mirrored basis with side negated. The two cross
    // products fix the sign, so handedness is checked as well.
    EXPECT_VEC3_NEAR(s, fw.Cross(u), tolerance);
    EXPECT_VEC3_NEAR(u, s.Cross(fw), tolerance);
}

float RandomIn(float low, float high)
{
    // The divisor assumes rand() returns 0 to 32767; for -10 to 10 the ends map to exactly -10 and
    // 10.
    return low + (high - low) * static_cast<float>(rand()) / 32767.0f;
}

TEST(LocalFrame, ConstructionAndResetGiveTheIdentity)
{
    zmvoLocalFrame f;
    ExpectIdentity(f);
    EXPECT_TRUE(f.IsRightHanded());

    // Disturbs the position and all three axes, with an up that is neither of unit length nor
    // perpendicular, so that the reset has to restore every part.
    f.SetPosition(Vec3(3, 4, 5));
    f.OrthonormaliseFromForward(Vec3(1, 0.5f, -2));
    f.SetUp(Vec3(7, 7, 7));
    f.ResetFrame();
    ExpectIdentity(f);
}

TEST(LocalFrame, SettersReturnTheNewValue)
{
    zmvoLocalFrame f;
    // The setters store what they are given: they neither normalise nor adjust the other axes. A
    // caller who sets axes singly has to keep the basis orthonormal itself.
    EXPECT_VEC3_EQ(f.SetSide(Vec3(1, 2, 3)), Vec3(1, 2, 3));
    EXPECT_VEC3_EQ(f.SetUp(Vec3(4, 5, 6)), Vec3(4, 5, 6));
    EXPECT_VEC3_EQ(f.SetForward(Vec3(7, 8, 9)), Vec3(7, 8, 9));
    EXPECT_VEC3_EQ(f.SetPosition(Vec3(-1, -2, -3)), Vec3(-1, -2, -3));
    // Read back after all four sets, so a setter that touched another axis would show up here.
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(1, 2, 3));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(4, 5, 6));
    EXPECT_VEC3_EQ(f.GetForward(), Vec3(7, 8, 9));
    EXPECT_VEC3_EQ(f.GetPosition(), Vec3(-1, -2, -3));
}

TEST(LocalFrame, ConversionsOfAMovedIdentityFrame)
{
    zmvoLocalFrame f;
    f.SetPosition(Vec3(10, 0, 5));
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        Vec3 (*convert)(const zmvoLocalFrame&, const Vec3&);
        Vec3 input;
        Vec3 expected;
    };
    // Local x runs along side, which is -x. So the local point (1, 0, 0) lands at 10 - 1 = 9 in
    // the world, and the direction (2, 3, 4) becomes (-2, 3, 4) either way. The quarter turn acts
    // in local coordinates: (1, 2, 3) becomes (-3, 2, 1).
    const Case cases[] = {
        {"world to local point", [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.WorldToLocalPoint(v); },
         Vec3(10, 0, 6), Vec3(0, 0, 1)},
        {"local to world point", [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.LocalToWorldPoint(v); },
         Vec3(1, 0, 0), Vec3(9, 0, 5)},
        {"world forward to side", [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.WorldForwardToSide(v); },
         Vec3(0, 0, 1), Vec3(1, 0, 0)},
        {"local forward to side", [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.LocalForwardToSide(v); },
         Vec3(1, 2, 3), Vec3(-3, 2, 1)},
        {"world to local direction ignores position",
         [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.WorldToLocalDirection(v); }, Vec3(2, 3, 4),
         Vec3(-2, 3, 4)},
        {"local to world direction ignores position",
         [](const zmvoLocalFrame& fr, const Vec3& v) { return fr.LocalToWorldDirection(v); }, Vec3(2, 3, 4),
         Vec3(-2, 3, 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_VEC3_EQ(c.convert(f, c.input), c.expected);
    }
}

TEST(LocalFrame, OrthonormaliseEdgeCases)
{
    zmvoLocalFrame f;
    f.OrthonormaliseFromUnitForward(Vec3(1, 0, 0));
    EXPECT_VEC3_EQ(f.GetForward(), Vec3(1, 0, 0));
    // Side is forward x up, with up still (0, 1, 0) from construction: (1, 0, 0) x (0, 1, 0) = (0,
    // 0, 1).
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(0, 1, 0));

    zmvoLocalFrame g;
    g.OrthonormaliseFromForward(Vec3(0, 0, 5));
    ExpectIdentity(g);

    zmvoLocalFrame h;
    // A zero forward stays zero instead of being divided by its length, and both cross products
    // then give zero. The frame is unusable but holds no NaN.
    h.OrthonormaliseFromForward(Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(h.GetForward(), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(h.GetSide(), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(h.GetUp(), Vec3(0, 0, 0));
}

TEST(LocalFrame, VerticalForwardLosesSideAndUpUntilRestored)
{
    zmvoLocalFrame f;
    // Forward is parallel to the current up, so their cross product is zero. That gives a zero
    // side, and the up computed from it is zero too.
    f.OrthonormaliseFromForward(Vec3(0, 3, 0));
    EXPECT_VEC3_EQ(f.GetForward(), Vec3(0, 1, 0));
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(0, 0, 0));
    // Zero side and up persist through later re-orthonormalisation, with finite values throughout.
    f.OrthonormaliseFromForward(Vec3(1, 0, 0));
    EXPECT_VEC3_EQ(f.GetForward(), Vec3(1, 0, 0));
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(0, 0, 0));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(0, 0, 0));
    // A given up restores the basis.
    f.OrthonormaliseFromForwardAndUp(Vec3(2, 0, 0), Vec3(0, 1, 0));
    EXPECT_VEC3_EQ(f.GetSide(), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(f.GetUp(), Vec3(0, 1, 0));
}

TEST(LocalFrame, ForwardAndUpTakesAnyLengths)
{
    zmvoLocalFrame f;
    // The given up leans towards -forward. Its part along forward drops out, so (0, 0.5, 0.5) ends
    // as (0, 1, 0).
    f.OrthonormaliseFromForwardAndUp(Vec3(0, 0, -7), Vec3(0, 0.5f, 0.5f));
    EXPECT_VEC3_NEAR(f.GetForward(), Vec3(0, 0, -1), 1e-6f);
    EXPECT_VEC3_NEAR(f.GetUp(), Vec3(0, 1, 0), 1e-6f);
    EXPECT_VEC3_NEAR(f.GetSide(), Vec3(1, 0, 0), 1e-6f);
    ExpectOrthonormal(f, 1e-6f);
}

TEST(LocalFrame, StaysOrthonormalFromArbitraryForwards)
{
    srand(1234);
    // One frame serves all rounds, because each result depends on the up left by the round before;
    // rounding errors that built up would break the tolerance.
    zmvoLocalFrame f;
    for (int i = 0; i < 5000; ++i)
    {
        // Any forward of any length, one after the other on the same frame, except those nearly along the frame's
        // current up, where no side can be derived.
        Vec3 forward(RandomIn(-10, 10), RandomIn(-10, 10), RandomIn(-10, 10));
        // A dot product above 0.9 means within about 26 degrees of up or of its opposite, where
        // the cross product gets short and the side imprecise.
        if (forward.Length() < 1e-3f || std::fabs(forward.Normalised().Dot(f.GetUp())) > 0.9f)
            continue;
        f.OrthonormaliseFromForward(forward);
        SCOPED_TRACE(i);
        ExpectOrthonormal(f, 2e-5f);
        EXPECT_VEC3_NEAR(f.GetForward(), forward.Normalised(), 1e-6f);
        // Stops at the first bad frame, as each later round starts from it and would only repeat
        // the failure.
        if (HasFailure())
            break;
    }
}

TEST(LocalFrame, TurnsWithoutRollingAboutForward)
{
    // Turning within the floor plane keeps up exactly vertical.
    zmvoLocalFrame f;
    // 720 is not a multiple of 7, so the second turn meets other angles than the first: after 357
    // comes 364, which is 4 degrees.
    for (int degrees = 0; degrees < 720; degrees += 7)
    {
        const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
        // Sine and cosine give a vector of length 1, which the variant without normalisation
        // requires.
        f.OrthonormaliseFromUnitForward(Vec3(std::sin(a), 0, std::cos(a)));
        EXPECT_VEC3_NEAR(f.GetUp(), Vec3(0, 1, 0), 1e-6f);
    }
}

TEST(LocalFrame, DirectionRoundTripsThroughLocalCoordinates)
{
    srand(99);
    zmvoLocalFrame f;
    f.SetPosition(Vec3(5, -3, 8));
    f.OrthonormaliseFromForward(Vec3(0.3f, 0.4f, -0.8f));
    for (int i = 0; i < 500; ++i)
    {
        const Vec3 v(RandomIn(-50, 50), RandomIn(-50, 50), RandomIn(-50, 50));
        // The round trip works only for an orthonormal basis: going to local takes dot products
        // with the axes, and going back sums the axes scaled by them.
        EXPECT_VEC3_NEAR(f.LocalToWorldDirection(f.WorldToLocalDirection(v)), v, 1e-4f);
        EXPECT_VEC3_NEAR(f.LocalToWorldPoint(f.WorldToLocalPoint(v)), v, 1e-4f);
    }
    // Forward turned a quarter about the frame's up is the negated side.
    EXPECT_VEC3_NEAR(f.WorldForwardToSide(f.GetForward()), f.GetSide() * -1.0f, 1e-6f);
}

// Composite operations go through the virtual slots: a frame that stores its position elsewhere still converts.
class OffsetFrame : public zmvoLocalFrame
{
  public:
    Vec3 GetPosition() const override
    {
        // Leaves the base class's stored position at the origin, so the two can be told apart.
        return Vec3(100, 0, 0);
    }
};

TEST(LocalFrame, CompositesUseTheVirtualBuildingBlocks)
{
    OffsetFrame f;
    // Using the stored origin instead of the override would give (-100, 0, 1) here.
    EXPECT_VEC3_EQ(f.WorldToLocalPoint(Vec3(100, 0, 1)), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(f.LocalToWorldPoint(Vec3(0, 0, 0)), Vec3(100, 0, 0));
}
} // namespace
