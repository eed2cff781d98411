/*
 * Decides whether a value a test read back matches the expected one and, when it does not, words
 * the failure. The GoogleTest predicates first reduce the two values to a yes or no, through
 * isNear and allNear or a comparison of their own. On failure verdict or pointFailure prints both
 * sides with the listed overloads, while nearInScene writes its own text. No state is kept between
 * calls, so they may run in any order.
 */
#include "Comparisons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Seventeen significant digits tell any two different doubles apart, which the exact comparisons
// need. A float is widened first, so 0.1f prints as 0.10000000149011612.
template <typename Values> std::string listed(const Values& values) {
    std::ostringstream text;
    text.precision(17);
    text << "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text << (i == 0 ? "" : ", ") << values[i];
    }
    text << ")";
    return text.str();
}

// The channels are widened to int because a stream prints a std::uint8_t as a character: 65 would
// come out as "A".
std::string listed(Rgb pixel) {
    return listed(std::array<int, 3>{pixel.r, pixel.g, pixel.b});
}

template <typename Value>
::testing::AssertionResult verdict(bool near, const char* observedText, const Value& observed,
                                   const Value& expected) {
    if (near) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << observedText << ": expected " << listed(expected)
                                         << ", observed " << listed(observed);
}

// Pixel figures to six significant digits, a hundredth of a pixel or finer in
// any picture here, well below the least pixel tolerance (GoogleTest's own
// messages would print seventeen).
std::string inPixels(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string listed(PixelPoint point) {
    return "(" + inPixels(point.x) + ", " + inPixels(point.y) + ")";
}

::testing::AssertionResult pointFailure(const char* observedText, PixelPoint observed,
                                        PixelPoint expected, double tolerance) {
    return ::testing::AssertionFailure()
           << observedText << ": expected " << listed(expected) << ", observed " << listed(observed)
           << ", within " << inPixels(tolerance) << " px";
}

// Both sides have the same std::array type in every call here, so observed's size bounds expected
// too. Float components widen to double without loss before isNear takes them.
template <typename Values> bool allNear(const Values& observed, const Values& expected) {
    for (std::size_t i = 0; i < observed.size(); ++i) {
        if (!isNear(observed[i], expected[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool operator==(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool isNear(double observed, double expected) {
    // NaN compares false with everything, itself included, so an expected NaN needs its own test.
    // An observed NaN against a number needs none: the comparison below is then false.
    if (std::isnan(expected)) {
        return std::isnan(observed);
    }
    // The floor of 1 keeps the margin from vanishing near zero: expected 0 allows 0.00001 either
    // way, expected 5400 allows 0.054.
    return std::abs(observed - expected) <=
           kFloatValueRelativeTolerance * std::max(1.0, std::abs(expected));
}

bool isNear(Rgb observed, Rgb expected) {
    // Int parameters let the difference go negative before std::abs. Against an expected 0, a
    // channel of 8 passes and 9 fails.
    const auto channelNear = [](int a, int b) { return std::abs(a - b) <= kPixelChannelTolerance; };
    return channelNear(observed.r, expected.r) && channelNear(observed.g, expected.g) &&
           channelNear(observed.b, expected.b);
}

::testing::AssertionResult nearValue(const char* observedText, const char*, const Float4& observed,
                                     const Float4& expected) {
    return verdict(allNear(observed, expected), observedText, observed, expected);
}

::testing::AssertionResult nearValue(const char* observedText, const char*, const Vec3& observed,
                                     const Vec3& expected) {
    return verdict(allNear(observed, expected), observedText, observed, expected);
}

::testing::AssertionResult nearValue(const char* observedText, const char*, const Matrix4& observed,
                                     const Matrix4& expected) {
    return verdict(allNear(observed, expected), observedText, observed, expected);
}

::testing::AssertionResult nearValue(const char* observedText, const char*, Rgb observed,
                                     Rgb expected) {
    return verdict(isNear(observed, expected), observedText, observed, expected);
}

::testing::AssertionResult nearInScene(const char* observedText, const char*, const Vec3& observed,
                                       const Vec3& expected) {
    bool near = true;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        // Once one coordinate is out, near stays false; a NaN coordinate also fails, since its
        // comparison is false.
        near = near && std::abs(observed[i] - expected[i]) <= kFeedbackSceneTolerance;
    }
    if (near) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream text;
    // The stream's default six digits could hide a miss of just over a thousandth: 350.0012 would
    // print as 350.001.
    text.precision(9);
    text << observedText << ": expected (" << expected[0] << ", " << expected[1] << ", "
         << expected[2] << "), observed (" << observed[0] << ", " << observed[1] << ", "
         << observed[2] << ") within " << kFeedbackSceneTolerance << " scene unit";
    return ::testing::AssertionFailure() << text.str();
}

::testing::AssertionResult nearPoint(const char* observedText, const char*, const char*,
                                     PixelPoint observed, PixelPoint expected, double tolerance) {
    // This accepts a square around the expected point: with a tolerance of 1.5, an offset of (1.5,
    // 1.5) passes, though nearPointByDistance would refuse it at 2.12 pixels.
    if (std::abs(observed.x - expected.x) <= tolerance &&
        std::abs(observed.y - expected.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return pointFailure(observedText, observed, expected, tolerance);
}

::testing::AssertionResult nearPointByDistance(const char* observedText, const char*, const char*,
                                               PixelPoint observed, PixelPoint expected,
                                               double tolerance) {
    const double apart = std::hypot(observed.x - expected.x, observed.y - expected.y);
    if (apart <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return pointFailure(observedText, observed, expected, tolerance)
           << " (" << inPixels(apart) << " px apart)";
}

::testing::AssertionResult exactValue(const char* observedText, const char*, const Float4& observed,
                                      const Float4& expected) {
    // Array equality goes component by component with ==, so 0.0 equals -0.0, but a NaN never
    // matches, not even an expected NaN, unlike in nearValue.
    return verdict(observed == expected, observedText, observed, expected);
}

::testing::AssertionResult exactValue(const char* observedText, const char*, const Vec3& observed,
                                      const Vec3& expected) {
    return verdict(observed == expected, observedText, observed, expected);
}

// The pointer must lead to at least four readable floats; the result is a copy, unaffected by
// later changes there.
Float4 toFloat4(const float* values) {
    return {values[0], values[1], values[2], values[3]};
}

Vec3 toVec3(const double* values) {
    return {values[0], values[1], values[2]};
}
