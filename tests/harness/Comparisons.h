#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// One comparison per kind of value a test reads back, each with one tolerance
// rule and one failure message, piglit's way:
//
//   readLight(GL_LIGHT0, GL_POSITION): expected (0, 0, 10, 1), observed (0, 0, 9, 1)
//   orbiting.centroid: expected (94.7, 350), observed (97.3, 350.2), within 1.5 px
//
// and every tolerance the tests compare with, below, each named for what it
// bounds, with its reason beside it.
using Float4 = std::array<float, 4>;
using Vec3 = std::array<double, 3>;
using Matrix4 = std::array<double, 16>; // column-major, as GL returns it
struct Rgb {
    std::uint8_t r, g, b;
};
bool operator==(const Rgb& a, const Rgb& b);
// A place in a picture, in pixel indices: x from the left, y from the top.
struct PixelPoint {
    double x, y;
};

// ---------------------------------------------------------------------------
// GL state and the viewer's own values.

// Floating-point values (float quadruples, vectors, matrices) are near when
// every component is within this of the expected one's size (1 at the least):
// |observed - expected| <= 1e-5 * max(1, |expected|). GL keeps its state in
// single precision, 6e-8 relative per rounding, and a value that reaches GL
// through a matrix product or two carries a few such roundings; 1e-5 lies far
// above that and far below the smallest change a fault would make (one unit of
// aim in the 5400 of the eye's distance is 2e-4). An expected NaN must be
// observed as a NaN. Values that the viewer computes exactly in double are
// compared exactly, with EXPECT_EQ or EXPECT_EXACT_VALUE, instead.
constexpr double kFloatValueRelativeTolerance = 1e-5;

// Scene coordinates recovered from feedback-mode window coordinates, and
// distances between them, each within this many scene units (nearInScene).
// Feedback reports window coordinates in single precision. Near the window's
// edge a float's step is 6e-5 pixel, which at 50 scene units per 350 pixels is
// 1e-5 scene unit, and that step does not shrink for scene coordinates near 0,
// so the relative rule above does not fit them. A thousandth of a unit is a
// hundred such steps, and still a fifth of the least move a fault makes there:
// a turn off by a hundredth of a degree moves a point 30 units out by 5e-3.
constexpr double kFeedbackSceneTolerance = 1e-3;

// ---------------------------------------------------------------------------
// Pixels.

// A pixel is near an expected colour when every channel is within this many
// levels: lines are drawn without anti-aliasing, black on white, so a pixel is
// 0 or 255 unless the visual dithers, which a few levels absorb.
constexpr int kPixelChannelTolerance = 8;

// A pixel is dark (drawn geometry) when every channel is below
// kDarkChannelBelow, and white (the clear colour) when every channel is above
// kWhiteChannelAbove. Anti-aliasing is off, so lines are pure black; the wide
// margins only absorb any dithering of the visual.
constexpr int kDarkChannelBelow = 96;
constexpr int kWhiteChannelAbove = 224;

// ---------------------------------------------------------------------------
// Pictures read back from GL's back buffer through the start camera
// (render/DrawablesTest), in pixels.

// A pixel's index is half a pixel short of the middle of the area it covers,
// and a rasterised line's pixels sit up to half a pixel either side of the
// exact line: each coordinate of the mean of a wire sphere's dark pixels lies
// within a pixel and a half of its projected centre.
constexpr double kBackBufferSphereCentroidTolerance = 1.5;
// For the same two half pixels, a shape's outermost dark pixels lie within a
// pixel and a half of its projected outline, on each of the four sides.
constexpr double kBackBufferOutlineTolerance = 1.5;

// ---------------------------------------------------------------------------
// Screenshots of the running viewer (session/ScenePictures, app/ViewerInputTest),
// in pixels unless said otherwise.

// How far, as a distance, a wire sphere's dark pixels may centre from where
// CameraProjection puts its centre, for every camera and window size the
// end-to-end tests give. The back buffer's per-coordinate pixel and a half
// reaches 2.1 pixels diagonally; the rest is room for the turned and moved
// cameras, which no test reads back from GL. The least fault these pictures
// must show, a turn of 9 degrees too many, moves the orbiting sphere by 9 pixels.
constexpr double kScreenshotSphereCentroidTolerance = 2.5;
// How far half the width of a wire sphere's dark pixels may lie from its
// projected radius. Seen along its axis its outline is its 20-sided equator,
// whose width is the diameter, and the dark pixels overreach the exact outline
// by up to a pixel on either side; 3 pixels stays far below a wrong size: the
// smaller sphere's radius is 42 pixels through the start camera.
constexpr double kScreenshotSphereRadiusTolerance = 3.0;
// How far the teapot's dark pixels may centre from the projected origin. The
// teapot is not symmetric: its spout reaches further than its handle, so its
// dark pixels centre some 4 pixels, half a unit, off the origin through the
// start camera; a teapot drawn two units away (17 pixels) falls outside.
constexpr double kScreenshotTeapotCentroidTolerance = 12.0;
// The teapot's width, in world units, in sizes of the teapot: freeglut's teapot
// of size s spans 3.2166 s from the handle to the spout's tip (16.08 units at
// size 5); its outline in a picture this small is a pixel or two off either
// way, and a teapot of another size is well outside.
constexpr double kTeapotLeastWidthInSizes = 2.8;
constexpr double kTeapotMostWidthInSizes = 3.8;

// How far, in each coordinate, the teapot's dark pixels may centre from where a
// camera change puts the previous frame's centroid (moved and scaled about the
// aim point's image): the wires rasterize a little differently after each
// camera change, which moves it by up to half a pixel; the smallest move of the
// aim point, 5 units, moves the picture by some 40 pixels.
constexpr double kPredictedCentroidTolerance = 1.5;
// How far the teapot's spread (its dark pixels' root-mean-square distance from
// their centroid) may differ from the prediction, relative to it, after:
// - a key that moves the eye 100 units across the line of sight (x, y, up and
//   down): that turns the teapot by a degree, which changes how its wires
//   overlap and so how their pixels spread;
constexpr double kEyeSidewaysSpreadTolerance = 0.08;
// - a key that moves the eye along the line of sight, changes the opening angle
//   or moves the aim point by 5 units: these scale or shift the picture and
//   turn the teapot by a twentieth of a degree at most;
constexpr double kZoomOrAimSpreadTolerance = 0.01;
// - a right drag: moving the aim point by at most 40 units turns the line of
//   sight by less than half a degree, which changes how the wires overlap a little.
constexpr double kAimDragSpreadTolerance = 0.006;

// ---------------------------------------------------------------------------
// Comparisons.

bool isNear(double observed, double expected);
bool isNear(Rgb observed, Rgb expected);

// Use: EXPECT_NEAR_VALUE(observed, expected) or ASSERT_NEAR_VALUE(...).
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

// Scene points from feedback, every coordinate within kFeedbackSceneTolerance.
// Use: EXPECT_PRED_FORMAT2(nearInScene, observed, expected).
::testing::AssertionResult nearInScene(const char* observedText, const char* expectedText,
                                       const Vec3& observed, const Vec3& expected);

// Points in a picture, within `tolerance` pixels:
//   orbiting.centroid: expected (94.7, 350), observed (97.3, 350.2), within 1.5 px
// nearPoint holds each coordinate to it; nearPointByDistance the distance
// between the points, which its failure adds.
// Use: EXPECT_PRED_FORMAT3(nearPoint, observed, expected, tolerance).
::testing::AssertionResult nearPoint(const char* observedText, const char* expectedText,
                                     const char* toleranceText, PixelPoint observed,
                                     PixelPoint expected, double tolerance);
::testing::AssertionResult nearPointByDistance(const char* observedText, const char* expectedText,
                                               const char* toleranceText, PixelPoint observed,
                                               PixelPoint expected, double tolerance);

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
