// Keys and mouse drags as a user gives them, judged by the frames that follow.
#include "CameraProjection.h"
#include "ScenePictures.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Vec3 = CameraProjection::Vec3;

constexpr double kPi = 3.141592653589793;
constexpr double kStartFovy = 0.8726646259971648;
constexpr double kFovyStep = kPi * 100.0 / 1800.0; // the 'a' key, given to GLU as degrees

// The frame drawn by the key pressed before, measured: where its dark pixels
// centre and how far they spread.
struct Measure {
    Screenshot::Point centroid;
    double spread;
};

Measure measure(const Screenshot& picture) {
    const Screenshot::DarkShape shape = picture.darkShape(picture.whole());
    return {shape.centroid, shape.spread};
}

// A camera change moves and scales the picture about the aim point's image.
Measure predicted(const Measure& before, const CameraProjection& from, const CameraProjection& to) {
    const Vec3 origin{0.0, 0.0, 0.0};
    const double scale = to.pixelsPerUnitAt(origin) / from.pixelsPerUnitAt(origin);
    const Screenshot::Point was = from.toPixel(origin);
    const Screenshot::Point now = to.toPixel(origin);
    return {
        {now.x + scale * (before.centroid.x - was.x), now.y + scale * (before.centroid.y - was.y)},
        before.spread * scale};
}

TEST(SceneKeys, PAndTSwitchScenesAndEveryBoundKeyAdvancesTheSolarSystem) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const CameraProjection camera = CameraProjection::atStart();

    const Screenshot solarSystem = session.drawWith(XK_p);
    session.record(solarSystem, "solar-system");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, camera, 1));
    const Screenshot teapot = session.drawWith(XK_t);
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
    const Screenshot turned = session.drawWith(XK_p);
    session.record(turned, "turned");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(turned, camera, 120));
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

struct CameraKey {
    std::string name;
    XClient::KeySym key;
    bool shift;
    CameraProjection camera; // what the camera must be after the key
    // Moving the eye sideways turns the teapot a little, which changes how its
    // wires overlap and so how their pixels spread; moving it along the line of
    // sight or changing the opening angle only scales the picture.
    double spreadTolerance;

    friend void PrintTo(const CameraKey& key, std::ostream* out) { *out << key.name; }
};

constexpr double kTurns = 0.08;
constexpr double kScales = 0.01;

std::string nameOf(const ::testing::TestParamInfo<CameraKey>& info) {
    return info.param.name;
}

const CameraProjection kStart = CameraProjection::atStart();

class CameraKeys : public ::testing::TestWithParam<CameraKey> {};

// Each key's frame shows the teapot where the changed camera puts it.
TEST_P(CameraKeys, NextFrameShowsTheChangedCamera) {
    const CameraKey& key = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Screenshot before = session.drawWith(XK_t);
    ASSERT_TRUE(ScenePictures::showsTeapot(before, kStart));

    const Screenshot after = session.drawWith(key.key, key.shift);
    session.record(before, "before");
    session.record(after, "after");
    ASSERT_GT(after.differingPixels(before), 0) << "no new frame drawn";
    const Measure expected = predicted(measure(before), kStart, key.camera);
    const Measure actual = measure(after);
    EXPECT_NEAR(actual.centroid.x, expected.centroid.x, 1.5);
    EXPECT_NEAR(actual.centroid.y, expected.centroid.y, 1.5);
    EXPECT_NEAR(actual.spread / expected.spread, 1.0, key.spreadTolerance);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CameraKeys,
    ::testing::Values(
        CameraKey{"X", XK_x, false, kStart.withEye({-100.0, 0.0, -5400.0}), kTurns},
        CameraKey{"ShiftX", XK_x, true, kStart.withEye({100.0, 0.0, -5400.0}), kTurns},
        CameraKey{"Y", XK_y, false, kStart.withEye({0.0, -100.0, -5400.0}), kTurns},
        CameraKey{"ShiftY", XK_y, true, kStart.withEye({0.0, 100.0, -5400.0}), kTurns},
        CameraKey{"Z", XK_z, false, kStart.withEye({0.0, 0.0, -5500.0}), kScales},
        CameraKey{"ShiftZ", XK_z, true, kStart.withEye({0.0, 0.0, -5300.0}), kScales},
        CameraKey{"Up", XK_Up, false, kStart.withEye({0.0, 100.0, -5400.0}), kTurns},
        CameraKey{"Down", XK_Down, false, kStart.withEye({0.0, -100.0, -5400.0}), kTurns},
        CameraKey{"Left", XK_Left, false, kStart.withTarget({0.0, -5.0, 0.0}), kScales},
        CameraKey{"Right", XK_Right, false, kStart.withTarget({0.0, 5.0, 0.0}), kScales},
        CameraKey{"ShiftLeft", XK_Left, true, kStart.withTarget({0.0, -5.0, 0.0}), kScales},
        CameraKey{"E", XK_e, false, kStart.withEye({0.0, 0.0, -5940.0}), kScales},
        CameraKey{"ShiftE", XK_e, true, kStart.withEye({0.0, 0.0, -5940.0}), kScales},
        CameraKey{"R", XK_r, false, kStart.withEye({0.0, 0.0, -5400.0 / 1.1}), kScales},
        CameraKey{"A", XK_a, false, kStart.withFovy(kStartFovy - kFovyStep), kScales},
        CameraKey{"ShiftA", XK_a, true, kStart.withFovy(kStartFovy + kFovyStep), kScales}),
    nameOf);

struct KeyPress {
    XClient::KeySym key;
    bool shift;
};

struct UndoingPair {
    std::string name;
    KeyPress first, second;

    friend void PrintTo(const UndoingPair& pair, std::ostream* out) { *out << pair.name; }
};

class UndoingKeys : public ::testing::TestWithParam<UndoingPair> {};

// The second key of each pair takes the camera back: the picture is the one
// from before the first key, pixel for pixel.
TEST_P(UndoingKeys, SecondKeyBringsTheFirstPictureBack) {
    const UndoingPair& pair = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Screenshot before = session.drawWith(XK_t);
    const Screenshot moved = session.drawWith(pair.first.key, pair.first.shift);
    ASSERT_GT(moved.differingPixels(before), 0) << "the first key drew no new frame";
    const Screenshot back = session.drawWith(pair.second.key, pair.second.shift);
    session.record(before, "before");
    session.record(moved, "moved");
    session.record(back, "back");
    EXPECT_EQ(back.differingPixels(before), 0);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, UndoingKeys,
    ::testing::Values(UndoingPair{"XThenShiftX", {XK_x, false}, {XK_x, true}},
                      UndoingPair{"ShiftYThenY", {XK_y, true}, {XK_y, false}},
                      UndoingPair{"UpThenY", {XK_Up, false}, {XK_y, false}},
                      UndoingPair{"ZThenShiftZ", {XK_z, false}, {XK_z, true}},
                      UndoingPair{"LeftThenRight", {XK_Left, false}, {XK_Right, false}},
                      UndoingPair{"EThenR", {XK_e, false}, {XK_r, false}},
                      UndoingPair{"AThenShiftA", {XK_a, false}, {XK_a, true}}),
    [](const ::testing::TestParamInfo<UndoingPair>& info) { return info.param.name; });

constexpr unsigned int kLeftButton = 1;
constexpr unsigned int kRightButton = 3;
const ViewerSession::PointerAt kPressAt{350, 350};

struct RightDrag {
    std::string name;
    std::vector<ViewerSession::PointerAt> path;
    Vec3 target; // one world unit per pixel: x along x, y into depth

    friend void PrintTo(const RightDrag& drag, std::ostream* out) { *out << drag.name; }
};

class RightDrags : public ::testing::TestWithParam<RightDrag> {};

// A right drag moves the aim point; the frame the next key draws shows it.
TEST_P(RightDrags, MoveTheAimPointSeenInTheNextFrame) {
    const RightDrag& drag = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Screenshot before = session.drawWith(XK_t);
    session.drag(kRightButton, kPressAt, drag.path);
    session.tapKey(XK_t);
    const Screenshot after = session.settledCapture();
    session.record(before, "before");
    session.record(after, "after");
    const Measure expected = predicted(measure(before), kStart, kStart.withTarget(drag.target));
    const Measure actual = measure(after);
    EXPECT_NEAR(actual.centroid.x, expected.centroid.x, 1.5);
    EXPECT_NEAR(actual.centroid.y, expected.centroid.y, 1.5);
    EXPECT_NEAR(actual.spread / expected.spread, 1.0, 0.006);
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Drags, RightDrags,
    ::testing::Values(RightDrag{"Right20", {{360, 350}, {370, 350}}, {20.0, 0.0, 0.0}},
                      RightDrag{"Left15", {{335, 350}}, {-15.0, 0.0, 0.0}},
                      // Vertical motion moves the aim point in depth only.
                      RightDrag{"Down40", {{350, 370}, {350, 390}}, {0.0, 0.0, 40.0}},
                      RightDrag{"Diagonal", {{330, 380}}, {-20.0, 0.0, 30.0}}),
    [](const ::testing::TestParamInfo<RightDrag>& info) { return info.param.name; });

struct LeftDrag {
    std::string name;
    std::vector<ViewerSession::PointerAt> path;
    double turn; // radians: every motion adds its distance from the press point

    friend void PrintTo(const LeftDrag& drag, std::ostream* out) { *out << drag.name; }
};

class LeftDrags : public ::testing::TestWithParam<LeftDrag> {};

// A left drag puts the eye on its circle of radius 5400 at the accumulated
// angle, which starts on the far side (+z) of the scene: the orbiting sphere
// then shows on the other side of the central one.
TEST_P(LeftDrags, TurnTheCameraAboutTheScene) {
    const LeftDrag& drag = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const Screenshot before = session.drawWith(XK_p);
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));
    session.drag(kLeftButton, kPressAt, drag.path);
    const Screenshot after = session.drawWith(XK_p);
    session.record(before, "before");
    session.record(after, "after");
    const Vec3 eye{-5400.0 * std::sin(drag.turn), 0.0, 5400.0 * std::cos(drag.turn)};
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, kStart.withEye(eye), 2));
    // A clean exit also lets a sanitized build check the session for leaks.
    EXPECT_TRUE(session.closesWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Drags, LeftDrags,
    ::testing::Values(LeftDrag{"Right54", {{404, 350}}, 54.0 * kPi / 5400.0},
                      LeftDrag{"Left54", {{296, 350}}, -54.0 * kPi / 5400.0},
                      // Each motion counts from the press point, not from the motion before.
                      LeftDrag{"TwoSteps", {{500, 350}, {650, 350}}, 450.0 * kPi / 5400.0},
                      // Only horizontal distance turns the camera.
                      LeftDrag{"Vertical", {{350, 300}, {350, 250}}, 0.0},
                      LeftDrag{"FarRight", {{620, 340}, {620, 320}}, 540.0 * kPi / 5400.0}),
    [](const ::testing::TestParamInfo<LeftDrag>& info) { return info.param.name; });

} // namespace
