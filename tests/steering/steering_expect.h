// Comparisons of vectors for the steering tests.
#pragma once

#include "steering/Vec3.h"

#include <ostream>

#include <gtest/gtest.h>

// Lets gtest compare vectors and print both of them when they differ. Two predicate-formatters
// return an AssertionResult whose failure text uses the stream operator, and the macros at the end
// hand them to gtest, which passes the source text of the arguments ahead of their values.
inline std::ostream& operator<<(std::ostream& out, const Vec3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Within a few units in the last place, component by component.
inline ::testing::AssertionResult Vec3FloatEq(const char* actualText, const char* expectedText, const Vec3& actual,
                                              const Vec3& expected)
{
    const ::testing::internal::FloatingPoint<float> ax(actual.x), ay(actual.y), az(actual.z);
    const ::testing::internal::FloatingPoint<float> ex(expected.x), ey(expected.y), ez(expected.z);
    // AlmostEquals is false as soon as one side is NaN, so a NaN component fails even when both
    // vectors hold one.
    if (ax.AlmostEquals(ex) && ay.AlmostEquals(ey) && az.AlmostEquals(ez))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << actual << ", expected " << expectedText << " = "
                                         << expected;
}

inline ::testing::AssertionResult Vec3Near(const char* actualText, const char* expectedText, const char*,
                                           const Vec3& actual, const Vec3& expected, float tolerance)
{
    // One bound on the length of the difference, not one per component: errors of 0.8 on two axes
    // give about 1.13 and fail a tolerance of 1.
    const Vec3 d = actual - expected;
    if (d.Length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << actual << ", expected " << expectedText << " = "
                                         << expected << " within " << tolerance;
}

#define EXPECT_VEC3_EQ(actual, expected)              EXPECT_PRED_FORMAT2(Vec3FloatEq, actual, expected)
#define EXPECT_VEC3_NEAR(actual, expected, tolerance) EXPECT_PRED_FORMAT3(Vec3Near, actual, expected, tolerance)
#define ASSERT_VEC3_NEAR(actual, expected, tolerance) ASSERT_PRED_FORMAT3(Vec3Near, actual, expected, tolerance)
