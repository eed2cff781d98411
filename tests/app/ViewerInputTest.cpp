// Keys and mouse drags as a user gives them, judged by the frames that follow:
// each bound key and each drag changes the camera by its own step, as the
// next frame shows, and scene keys switch scenes while the solar system turns.
#include "CameraProjection.h"
#include "CaseTable.h"
#include "Comparisons.h"
#include "ScenePictures.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

namespace {

using Vec3 = CameraProjection::Vec3;

constexpr unsigned int kLeftButton = XClient::kLeftButton;
constexpr unsigned int kRightButton = XClient::kRightButton;

// The frame drawn by the key pressed before, measured: where its dark pixels
// centre and how far they spread.
struct Measure {
    Image::Point centroid;
    double spread;
};

Measure measure(const Image& picture) {
    const Image::DarkShape shape = picture.darkShape(picture.whole());
    return {shape.centroid, shape.spread};
}

// A camera change moves and scales the picture about the aim point's image.
Measure predicted(const Measure& before, const CameraProjection& from, const CameraProjection& to) {
    const Vec3 origin{0.0, 0.0, 0.0};
    const double scale = to.pixelsPerUnitAt(origin) / from.pixelsPerUnitAt(origin);
    const Image::Point was = from.toPixel(origin);
    const Image::Point now = to.toPixel(origin);
    return {
        {now.x + scale * (before.centroid.x - was.x), now.y + scale * (before.centroid.y - was.y)},
        before.spread * scale};
}

TEST(SceneKeys, PAndTSwitchScenesAndEveryBoundKeyAdvancesTheSolarSystem) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const CameraProjection camera = CameraProjection::atStart();

    const Image solarSystem = session.drawWith(XK_p);
    session.record(solarSystem, "solar-system");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, camera, 1));
    const Image teapot = session.drawWith(XK_t);
    session.record(teapot, "teapot");
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, camera));

    // 118 more bound keys: 120 frames in all turn the orbit by 9 degrees, some
    // 40 pixels; unbound keys in between draw nothing.
    for (int i = 0; i < 59; ++i) {
        session.tapKey(XK_p);
        session.tapKey(XK_q);
        session.tapKey(XK_t);
    }
    ASSERT_TRUE(session.sync());
    const Image turned = session.drawWith(XK_p);
    session.record(turned, "turned");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(turned, camera, 120));
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

struct CameraKey : NamedCase {
    XClient::KeySym key;
    bool shift;
    CameraProjection camera; // what the camera must be after the key
    double spreadTolerance;  // relative (Comparisons.h)
};

const CameraProjection kStart = CameraProjection::atStart();

class CameraKeys : public ::testing::TestWithParam<CameraKey> {};

// Each key's frame shows the teapot where the changed camera puts it.
TEST_P(CameraKeys, NextFrameShowsTheChangedCamera) {
    const CameraKey& key = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Image before = session.drawWith(XK_t);
    ASSERT_TRUE(ScenePictures::showsTeapot(before, kStart));

    const Image after = session.drawWith(key.key, key.shift);
    session.record(before, "before");
    session.record(after, "after");
    ASSERT_GT(after.differingPixels(before), 0) << "no new frame drawn";
    const Measure expected = predicted(measure(before), kStart, key.camera);
    const Measure actual = measure(after);
    EXPECT_PRED_FORMAT3(nearPoint, actual.centroid, expected.centroid, kPredictedCentroidTolerance);
    EXPECT_NEAR(actual.spread / expected.spread, 1.0, key.spreadTolerance);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

// From the start camera: eye (0, 0, -5400), aim (0, 0, 0), opening angle
// 0.8726646259971648 (50 degrees in radians, which GLU reads as degrees).
const CameraKey kCameraKeys[] = {
    {{"X"}, XK_x, false, kStart.withEye({-100.0, 0.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"ShiftX"}, XK_x, true, kStart.withEye({100.0, 0.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"Y"}, XK_y, false, kStart.withEye({0.0, -100.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"ShiftY"}, XK_y, true, kStart.withEye({0.0, 100.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"Z"}, XK_z, false, kStart.withEye({0.0, 0.0, -5500.0}), kZoomOrAimSpreadTolerance},
    {{"ShiftZ"}, XK_z, true, kStart.withEye({0.0, 0.0, -5300.0}), kZoomOrAimSpreadTolerance},
    {{"Up"}, XK_Up, false, kStart.withEye({0.0, 100.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"Down"}, XK_Down, false, kStart.withEye({0.0, -100.0, -5400.0}), kEyeSidewaysSpreadTolerance},
    {{"Left"}, XK_Left, false, kStart.withTarget({0.0, -5.0, 0.0}), kZoomOrAimSpreadTolerance},
    {{"Right"}, XK_Right, false, kStart.withTarget({0.0, 5.0, 0.0}), kZoomOrAimSpreadTolerance},
    {{"ShiftLeft"}, XK_Left, true, kStart.withTarget({0.0, -5.0, 0.0}), kZoomOrAimSpreadTolerance},
    // e: -5400 * 1.1 + 0.
    {{"E"}, XK_e, false, kStart.withEye({0.0, 0.0, -5940.0}), kZoomOrAimSpreadTolerance},
    {{"ShiftE"}, XK_e, true, kStart.withEye({0.0, 0.0, -5940.0}), kZoomOrAimSpreadTolerance},
    // r: (-5400 - 0) / 1.1.
    {{"R"}, XK_r, false, kStart.withEye({0.0, 0.0, -4909.090909090909}), kZoomOrAimSpreadTolerance},
    // a: ten degrees off the angle, in radians: 40 degrees is 0.6981317007977318,
    // 60 degrees 1.0471975511965976.
    {{"A"}, XK_a, false, kStart.withFovy(0.6981317007977318), kZoomOrAimSpreadTolerance},
    {{"ShiftA"}, XK_a, true, kStart.withFovy(1.0471975511965976), kZoomOrAimSpreadTolerance},
};

INSTANTIATE_TEST_SUITE_P(Keys, CameraKeys, ::testing::ValuesIn(kCameraKeys), CaseName());

struct KeyPress {
    XClient::KeySym key;
    bool shift;
};

struct UndoingPair : NamedCase {
    KeyPress first, second;
};

class UndoingKeys : public ::testing::TestWithParam<UndoingPair> {};

// The second key of each pair takes the camera back: the picture is the one
// from before the first key, pixel for pixel.
TEST_P(UndoingKeys, SecondKeyBringsTheFirstPictureBack) {
    const UndoingPair& pair = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Image before = session.drawWith(XK_t);
    const Image moved = session.drawWith(pair.first.key, pair.first.shift);
    ASSERT_GT(moved.differingPixels(before), 0) << "the first key drew no new frame";
    const Image back = session.drawWith(pair.second.key, pair.second.shift);
    session.record(before, "before");
    session.record(moved, "moved");
    session.record(back, "back");
    EXPECT_EQ(back.differingPixels(before), 0);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

const UndoingPair kUndoingPairs[] = {
    {{"XThenShiftX"}, {XK_x, false}, {XK_x, true}},
    {{"ShiftYThenY"}, {XK_y, true}, {XK_y, false}},
    {{"UpThenY"}, {XK_Up, false}, {XK_y, false}},
    {{"ZThenShiftZ"}, {XK_z, false}, {XK_z, true}},
    {{"LeftThenRight"}, {XK_Left, false}, {XK_Right, false}},
    {{"EThenR"}, {XK_e, false}, {XK_r, false}},
    {{"AThenShiftA"}, {XK_a, false}, {XK_a, true}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, UndoingKeys, ::testing::ValuesIn(kUndoingPairs), CaseName());

const ViewerSession::PointerAt kPressAt{350, 350};

struct RightDrag : NamedCase {
    std::vector<ViewerSession::PointerAt> path;
    Vec3 target; // one world unit per pixel: x along x, y into depth
};

class RightDrags : public ::testing::TestWithParam<RightDrag> {};

// A right drag moves the aim point; the frame the next key draws shows it.
TEST_P(RightDrags, MoveTheAimPointSeenInTheNextFrame) {
    const RightDrag& drag = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Image before = session.drawWith(XK_t);
    session.drag(kRightButton, kPressAt, drag.path);
    session.tapKey(XK_t);
    const Image after = session.settledCapture();
    session.record(before, "before");
    session.record(after, "after");
    const Measure expected = predicted(measure(before), kStart, kStart.withTarget(drag.target));
    const Measure actual = measure(after);
    EXPECT_PRED_FORMAT3(nearPoint, actual.centroid, expected.centroid, kPredictedCentroidTolerance);
    EXPECT_NEAR(actual.spread / expected.spread, 1.0, kAimDragSpreadTolerance);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

const RightDrag kRightDrags[] = {
    {{"Right20"}, {{360, 350}, {370, 350}}, {20.0, 0.0, 0.0}},
    {{"Left15"}, {{335, 350}}, {-15.0, 0.0, 0.0}},
    // Vertical motion moves the aim point in depth only.
    {{"Down40"}, {{350, 370}, {350, 390}}, {0.0, 0.0, 40.0}},
    {{"Diagonal"}, {{330, 380}}, {-20.0, 0.0, 30.0}},
};

INSTANTIATE_TEST_SUITE_P(Drags, RightDrags, ::testing::ValuesIn(kRightDrags), CaseName());

struct LeftDrag : NamedCase {
    std::vector<ViewerSession::PointerAt> path;
    Vec3 eye; // where the accumulated turn puts the eye
};

class LeftDrags : public ::testing::TestWithParam<LeftDrag> {};

// A left drag puts the eye on its circle of radius 5400 at the accumulated
// angle, which starts on the far side (+z) of the scene: the orbiting sphere
// then shows on the other side of the central one.
TEST_P(LeftDrags, TurnTheCameraAboutTheScene) {
    const LeftDrag& drag = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Image before = session.drawWith(XK_p);
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));
    session.drag(kLeftButton, kPressAt, drag.path);
    const Image after = session.drawWith(XK_p);
    session.record(before, "before");
    session.record(after, "after");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, kStart.withEye(drag.eye), 2));
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

// Each motion adds pi / 5400 radians per pixel of horizontal distance from the
// press point, and the eye goes to 5400 * (-sin, 0, cos) of the sum. The eye
// turns about the aim point, so the central sphere stays put; the orbiting
// one, 30 units along x, shows 30 cos(turn) units from it. Every row that turns
// turns by 9 degrees or more, so that a turn twice as large as it must be moves
// that sphere by some 9 pixels or more, past kScreenshotSphereCentroidTolerance.
const LeftDrag kLeftDrags[] = {
    // 270 pixels: pi / 20 radians, 9 degrees; 30 cos 9 degrees = 29.63 units,
    // 30 cos 18 degrees = 28.53, 1.1 units or 9.4 pixels nearer the middle.
    {{"Right270"}, {{620, 350}}, {-844.7461112172467, 0.0, 5333.517039213744}},
    {{"Left270"}, {{80, 350}}, {844.7461112172467, 0.0, 5333.517039213744}},
    // Each motion counts from the press point, not from the motion before:
    // 150 + 300 = 450 pixels, pi / 12 radians, 15 degrees.
    {{"TwoSteps"}, {{500, 350}, {650, 350}}, {-1397.622843553612, 0.0, 5215.999461960969}},
    // Only horizontal distance turns the camera: no turn at all, the far side.
    {{"Vertical"}, {{350, 300}, {350, 250}}, {0.0, 0.0, 5400.0}},
    // 270 + 270 = 540 pixels, pi / 10 radians, 18 degrees.
    {{"FarRight"}, {{620, 340}, {620, 320}}, {-1668.691769624716, 0.0, 5135.705187993829}},
};

INSTANTIATE_TEST_SUITE_P(Drags, LeftDrags, ::testing::ValuesIn(kLeftDrags), CaseName());

} // namespace
