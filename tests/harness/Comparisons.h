#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// One comparison per kind of value a test reads back, each with one tolerance
// rule and one failure message, piglit's way:
//
//   readLight(GL_LIGHT0, GL_POSITION): expected (0, 0, 10, 1), observed (0, 0, 9, 1)
//
// Use: EXPECT_NEAR_VALUE(observed, expected) or ASSERT_NEAR_VALUE(...).
//
// Floating-point values (float quadruples, vectors, matrices) are near when
// every component is within kRelativeTolerance of the expected one's size
// (1 at the least): |observed - expected| <= 1e-5 * max(1, |expected|). GL
// keeps its state in single precision, 6e-8 relative per rounding, and a value
// that reaches GL through a matrix product or two carries a few such roundings;
// 1e-5 lies far above that and far below the smallest change a fault would
// make (one unit of aim in the 5400 of the eye's distance is 2e-4). An
// expected NaN must be observed as a NaN. Values that the viewer computes
// exactly in double are compared exactly, with EXPECT_EQ, instead.
//
// Pixels are near when every channel is within kChannelTolerance levels:
// lines are drawn without anti-aliasing, black on white, so a pixel is 0 or
// 255 unless the visual dithers, which a few levels absorb.
using Float4 = std::array<float, 4>;
using Vec3 = std::array<double, 3>;
using Matrix4 = std::array<double, 16>; // column-major, as GL returns it
struct Rgb {
    std::uint8_t r, g, b;
};
bool operator==(const Rgb& a, const Rgb& b);

constexpr double kRelativeTolerance = 1e-5;
constexpr int kChannelTolerance = 8;

bool isNear(double observed, double expected);
bool isNear(Rgb observed, Rgb expected);

::testing::AssertionResult nearValue(const char* observedText, const char* expectedText,
                                     const Float4& observed, const Float4& expected);
::testing::AssertionResult nearValue(const char* observedText, const char* expectedText,
                                     const Vec3& observed, const Vec3& expected);
::testing::AssertionResult nearValue(const char* observedText, const char* expectedText,
                                     const Matrix4& observed, const Matrix4& expected);
::testing::AssertionResult nearValue(const char* observedText, const char* expectedText,
                                     Rgb observed, Rgb expected);

// (Written on GoogleTest's own GTEST_ASSERT_, as its EXPECT_PRED_FORMAT2 is, but
// naming the arguments as written: GL_PROJECTION_MATRIX, not 0x0BA7.)
#define EXPECT_NEAR_VALUE(observed, expected)                                                      \
    GTEST_ASSERT_(nearValue(#observed, #expected, observed, expected), GTEST_NONFATAL_FAILURE_)
#define ASSERT_NEAR_VALUE(observed, expected)                                                      \
    GTEST_ASSERT_(nearValue(#observed, #expected, observed, expected), GTEST_FATAL_FAILURE_)

// Exact comparisons of values the viewer computes exactly, with the same
// message and every digit printed (EXPECT_EQ would print six, so values one
// bit apart would look the same).
::testing::AssertionResult exactValue(const char* observedText, const char* expectedText,
                                      const Float4& observed, const Float4& expected);
::testing::AssertionResult exactValue(const char* observedText, const char* expectedText,
                                      const Vec3& observed, const Vec3& expected);
#define EXPECT_EXACT_VALUE(observed, expected)                                                     \
    GTEST_ASSERT_(exactValue(#observed, #expected, observed, expected), GTEST_NONFATAL_FAILURE_)

// The viewer hands out its quadruples and vectors as pointers to the first element.
Float4 toFloat4(const float* values);
Vec3 toVec3(const double* values);

constexpr Matrix4 kIdentity = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                               0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
