// Vectors and the scalar helpers: exact values at the edges, and the random draws against the generator itself.
#include "steering/Vec3.h"

#include "steering_expect.h"

#include <cmath>
#include <vector>

#include <windows.h>

namespace
{
// Pins down the vector type and the helpers beside it with tables of cases, whose failures name
// the row by a trace or a message. The random helpers are checked by replay: the test seeds the
// generator, records its raw draws, seeds it again and calls the helper, so that both the value
// and the number of draws used can be compared. The cone tests add a seeded sweep that checks
// properties instead of fixed results.
struct UnaryCase
{
    const char* name;
    Vec3 input;
    Vec3 expected;
};

// The zero row guards against a division by length 0, which would turn the components into NaN.
// (0, 3, 4) has length 5 and so becomes (0, 0.6, 0.8).
TEST(Vec3, NormalisedKeepsZeroAndScalesTheRest)
{
    const UnaryCase cases[] = {
        {"zero stays zero", Vec3(0, 0, 0), Vec3(0, 0, 0)},
        {"3-4-5", Vec3(0, 3, 4), Vec3(0, 0.6f, 0.8f)},
        {"negative axis", Vec3(-2, 0, 0), Vec3(-1, 0, 0)},
        {"already unit", Vec3(0, 0, 1), Vec3(0, 0, 1)},
    };
    for (const UnaryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vec3 n = c.input.Normalised();
        EXPECT_VEC3_EQ(n, c.expected);
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
}

TEST(Vec3, TruncateLengthCutsOnlyWhatIsLonger)
{
    struct Case
    {
        const char* name;
        Vec3 input;
        float maxLength;
        Vec3 expected;
    };
    // A limit of 1 scales the length 5 of (0, 3, 4) by 1/5. In the last row length and limit are
    // both 0, where a factor of limit over length would be 0/0.
    const Case cases[] = {
        {"longer is cut", Vec3(0, 3, 4), 1.0f, Vec3(0, 0.6f, 0.8f)},
        {"shorter unchanged", Vec3(0, 0.3f, 0.4f), 1.0f, Vec3(0, 0.3f, 0.4f)},
        {"exactly the limit unchanged", Vec3(0, 3, 4), 5.0f, Vec3(0, 3, 4)},
        {"zero limit gives zero", Vec3(1, 2, 3), 0.0f, Vec3(0, 0, 0)},
        {"zero vector with zero limit", Vec3(0, 0, 0), 0.0f, Vec3(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_VEC3_EQ(c.input.TruncateLength(c.maxLength), c.expected);
    }
    // Exactly unchanged, not merely close: a vector of the limit length must not be rescaled at all.
    const Vec3 atLimit(0, 3, 4);
    EXPECT_TRUE(atLimit.TruncateLength(5.0f) == atLimit);
}

TEST(Vec3, ArithmeticAndComponents)
{
    const Vec3 a(1, 2, 3), b(-4, 5, 0.5f);
    EXPECT_VEC3_EQ(a + b, Vec3(-3, 7, 3.5f));
    EXPECT_VEC3_EQ(a - b, Vec3(5, -3, 2.5f));
    EXPECT_VEC3_EQ(a * -2.0f, Vec3(-2, -4, -6));
    EXPECT_FLOAT_EQ(a.Dot(b), -4 + 10 + 1.5f);
    // The two unit products fix the orientation, x cross y = z and y cross z = x; swapped operands
    // would flip the sign.
    EXPECT_VEC3_EQ(Vec3(1, 0, 0).Cross(Vec3(0, 1, 0)), Vec3(0, 0, 1));
    EXPECT_VEC3_EQ(Vec3(0, 1, 0).Cross(Vec3(0, 0, 1)), Vec3(1, 0, 0));
    EXPECT_VEC3_EQ(a.Cross(b), Vec3(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));

    Vec3 c = a;
    const Vec3 sum = (c += b);
    EXPECT_VEC3_EQ(c, Vec3(-3, 7, 3.5f));
    EXPECT_VEC3_EQ(sum, c);

    const Vec3 unitZ(0, 0, 1);
    // Along a unit axis the parallel part is the axis times the dot product, here 3, and the two
    // parts add up to a again.
    EXPECT_VEC3_EQ(a.ParallelComponent(unitZ), Vec3(0, 0, 3));
    EXPECT_VEC3_EQ(a.PerpendicularComponent(unitZ), Vec3(1, 2, 0));
    EXPECT_FLOAT_EQ(Vec3(0, 3, 4).Length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec3(0, 3, 4).LengthSquared(), 25.0f);
    EXPECT_VEC3_EQ(Vec3(), Vec3(0, 0, 0));
    EXPECT_TRUE(Vec3Zero == Vec3(0, 0, 0));
}

TEST(Vec3, EqualityIsExact)
{
    // 0 and -0 compare equal as floats, which a comparison of bytes would miss. nextafter gives
    // the float directly above 3, the smallest difference there can be.
    EXPECT_TRUE(Vec3(0, 0, 0) == Vec3(-0.0f, 0, 0));
    EXPECT_FALSE(Vec3(0, 0, 0) == Vec3(0, 0, 1e-30f));
    EXPECT_FALSE(Vec3(1, 2, 3) == Vec3(1, 2, std::nextafter(3.0f, 4.0f)));
}

TEST(Vec3, LerpAndClamp)
{
    const Vec3 a(1, -2, 3), b(5, 6, -7);
    // Exact at t = 0, but only close at t = 1, since a form such as a + (b - a) may round.
    EXPECT_TRUE(LerpVec3(0, a, b) == a);
    EXPECT_VEC3_EQ(LerpVec3(1, a, b), b);
    EXPECT_VEC3_EQ(LerpVec3(0.5f, Vec3(0, 0, 0), Vec3(2, 4, 6)), Vec3(1, 2, 3));
    EXPECT_VEC3_EQ(LerpVec3(2, Vec3(0, 0, 0), Vec3(1, 1, 1)), Vec3(2, 2, 2)); // t is not clamped
    EXPECT_VEC3_EQ(LerpVec3(-1, Vec3(0, 0, 0), Vec3(1, 1, 1)), Vec3(-1, -1, -1));

    struct Case
    {
        float value, low, high, expected;
    };
    const Case cases[] = {{5, 0, 1, 1}, {-5, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0}, {1, 0, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampFloat(c.value, c.low, c.high), c.expected)
            << c.value << " in [" << c.low << ", " << c.high << "]";
}

// The generator's own sequence from a seed, to compare the helpers' draws against.
std::vector<int> DrawsFrom(unsigned seed, int count)
{
    // The generator is left count draws past the seed, so a caller seeds again before it runs the
    // helper under test.
    srand(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(rand());
    return draws;
}

// Maps a draw linearly onto [-1, 1]: 0 gives -1 and 32767, the largest draw of the Windows
// runtime, gives 1. The middle draw 16383 gives about -0.00003, so no draw lands on 0 exactly.
float Signed(int r)
{
    return 2.0f * static_cast<float>(r) / 32767.0f - 1.0f;
}

TEST(Vec3, RandomDriftTakesOneDrawAndStaysInBounds)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        const std::vector<int> draws = DrawsFrom(seed, 2);
        srand(seed);
        const float drifted = RandomDrift(0.25f, 0.5f, -1.0f, 1.0f);
        // 0.25 +- 0.5 lies between -0.25 and 0.75, so the clamp never acts and the bare formula
        // can be compared.
        EXPECT_FLOAT_EQ(drifted, 0.25f + Signed(draws[0]) * 0.5f);
        // Exactly one draw was taken: the next one is the generator's second.
        EXPECT_EQ(rand(), draws[1]);

        srand(seed);
        // The lowest result is 0.95 - 0.1 = 0.85, while the highest, 1.05, is cut to 1. Further
        // down, a start at 3 still leaves at least 2.9, so whatever the draw the result is the
        // bound itself.
        const float nearTop = RandomDrift(0.95f, 0.1f, -1.0f, 1.0f);
        EXPECT_LE(nearTop, 1.0f);
        EXPECT_GE(nearTop, 0.85f);
        EXPECT_EQ(RandomDrift(3.0f, 0.1f, -1.0f, 1.0f), 1.0f);
        EXPECT_EQ(RandomDrift(-3.0f, 0.1f, -1.0f, 1.0f), -1.0f);
    }
}

TEST(Vec3, RandomDriftSpansTheFullStep)
{
    // Over many draws the walk reaches close to both ends of value +- maxStep: the draw maps onto [-1, 1].
    srand(7);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 20000; ++i)
    {
        // The value passed in is 0 each time, so these are separate steps and not a running sum,
        // and the bounds of +-10 keep the clamp out of play.
        const float v = RandomDrift(0.0f, 1.0f, -10.0f, 10.0f);
        lowest = std::fmin(lowest, v);
        highest = std::fmax(highest, v);
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    // About 0.5 percent of the range lies below -0.99, some 100 of the 20000 draws, and as much
    // above 0.99.
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
}

TEST(Vec3, RandomPointInUnitDiskRejectsPairsOutsideTheCircle)
{
    int rejectedSomewhere = 0;
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        const std::vector<int> draws = DrawsFrom(seed, 64);
        // The expected point: the first pair of draws (x first, then z) strictly inside the circle.
        size_t pair = 0;
        // About 21 percent of the square lies outside the circle (1 - pi / 4), so among 32 pairs
        // an accepted one turns up almost at once.
        while (std::sqrt(Signed(draws[pair]) * Signed(draws[pair]) +
                         Signed(draws[pair + 1]) * Signed(draws[pair + 1])) >= 1.0f)
            pair += 2;
        // The draw after the accepted pair is read below, so it has to be among the recorded ones.
        ASSERT_LT(pair + 2, draws.size());
        rejectedSomewhere += pair > 0;

        srand(seed);
        const Vec3 p = RandomPointInUnitDiskXZ();
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LT(p.x * p.x + p.z * p.z, 1.0f);
        // Exact equality: the accepted draws come back as they are, without rescaling to the
        // circle.
        EXPECT_EQ(p.x, Signed(draws[pair]));
        EXPECT_EQ(p.z, Signed(draws[pair + 1]));
        EXPECT_EQ(rand(), draws[pair + 2]) << "each attempt costs exactly two draws";
    }
    EXPECT_GT(rejectedSomewhere, 0) << "the seeds should exercise the rejection";
}

// With keepInside true a vector outside the cone is turned onto its surface, with false one inside
// is pushed out to it; the length stays the same.
TEST(Vec3, ClampToConeEdgeCases)
{
    struct Case
    {
        const char* name;
        bool keepInside;
        Vec3 source;
        // Cosine of the angle between axis and surface: 1 leaves the axis alone, 0 a half space,
        // -1 every direction.
        float cosineLimit;
        Vec3 axis;
        Vec3 expected;
    };
    const Vec3 z(0, 0, 1);
    const float c45 = std::sqrt(0.5f);
    const Case cases[] = {
        {"limit 1 turns onto the axis", true, Vec3(1, 0, 0), 1.0f, z, Vec3(0, 0, 1)},
        {"opposite the axis ends on it", true, Vec3(0, 0, -2), 1.0f, z, Vec3(0, 0, 2)},
        {"limit -1 leaves everything", true, Vec3(0.3f, -4, -2), -1.0f, z, Vec3(0.3f, -4, -2)},
        {"zero source", true, Vec3(0, 0, 0), 0.5f, z, Vec3(0, 0, 0)},
        {"zero source, outside test", false, Vec3(0, 0, 0), 0.5f, z, Vec3(0, 0, 0)},
        {"inside stays", true, Vec3(0.1f, 0, 1), c45, z, Vec3(0.1f, 0, 1)},
        {"outside turned to 45 degrees, length kept", true, Vec3(0, 3, 0), c45, z, Vec3(0, 3 * c45, 3 * c45)},
        {"same side of the axis", true, Vec3(-2, 0, -2), 0.0f, z, Vec3(-std::sqrt(8.0f), 0, 0)},
        {"keepInside false, on the surface, unchanged", false, Vec3(0, 0, 5), 0.0f, Vec3(0, 1, 0), Vec3(0, 0, 5)},
        {"keepInside false leaves an outside vector", false, Vec3(0, -1, 0), 0.5f, Vec3(0, 1, 0), Vec3(0, -1, 0)},
        {"keepInside false pushes onto the surface", false, Vec3(0, 1, 1), 0.0f, Vec3(0, 1, 0),
         Vec3(0, 0, std::sqrt(2.0f))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_VEC3_NEAR(ClampToCone(c.keepInside, c.source, c.cosineLimit, c.axis), c.expected, 1e-5f);
    }
    // On the surface exactly: strict tests leave it unchanged.
    const Vec3 onSurface(0, 1, 1);
    // The vector is perpendicular to the axis, so its dot product is exactly 0 and equals the
    // limit without rounding.
    EXPECT_TRUE(ClampToCone(true, onSurface, 0.0f, Vec3(1, 0, 0)) == onSurface);
}

TEST(Vec3, ClampToConeKeepsLengthAndBoundsTheAngle)
{
    srand(11);
    const Vec3 axis = Vec3(1, 2, -2).Normalised();
    for (int i = 0; i < 2000; ++i)
    {
        // Starting from 0 with a step as wide as the bounds makes RandomDrift a uniform draw. The
        // order in which the three arguments are evaluated is up to the compiler, which does no
        // harm because only properties are checked.
        const Vec3 source(RandomDrift(0, 10, -10, 10), RandomDrift(0, 10, -10, 10), RandomDrift(0, 10, -10, 10));
        const float limit = RandomDrift(0, 1, -1, 1);
        const Vec3 result = ClampToCone(true, source, limit, axis);
        // The tolerance grows with the vector, from 1e-4 near zero to about 0.0018 for the longest
        // source, of length 17.3.
        ASSERT_NEAR(result.Length(), source.Length(), 1e-4f * (1 + source.Length()));
        if (source.Length() > 1e-3f)
        {
            EXPECT_GE(result.Normalised().Dot(axis), limit - 1e-4f) << "source " << source << " limit " << limit;
        }
    }
}

TEST(Vec3, ClampToConeWithANonsenseLimitStaysFinite)
{
    // A cosine above 1 names no cone; the vector still comes out finite, on the axis.
    const Vec3 r = ClampToCone(true, Vec3(1, 0, 0), 1.5f, Vec3(0, 0, 1));
    // A sine computed as sqrt(1 - 1.5 * 1.5) would be the root of -1.25, which is NaN.
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z)) << r;
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
}
} // namespace
