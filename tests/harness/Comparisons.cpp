#include "Comparisons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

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
    if (std::isnan(expected)) {
        return std::isnan(observed);
    }
    return std::abs(observed - expected) <= kRelativeTolerance * std::max(1.0, std::abs(expected));
}

bool isNear(Rgb observed, Rgb expected) {
    const auto channelNear = [](int a, int b) { return std::abs(a - b) <= kChannelTolerance; };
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

::testing::AssertionResult exactValue(const char* observedText, const char*, const Float4& observed,
                                      const Float4& expected) {
    return verdict(observed == expected, observedText, observed, expected);
}

::testing::AssertionResult exactValue(const char* observedText, const char*, const Vec3& observed,
                                      const Vec3& expected) {
    return verdict(observed == expected, observedText, observed, expected);
}

Float4 toFloat4(const float* values) {
    return {values[0], values[1], values[2], values[3]};
}

Vec3 toVec3(const double* values) {
    return {values[0], values[1], values[2]};
}
