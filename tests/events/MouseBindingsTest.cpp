#include "EventFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;

const Vec3 kEyeStart{0.0, 0.0, -5400.0};
const Vec3 kAimStart{0.0, 0.0, 0.0};
const Vec3 kUp{0.0, 1.0, 0.0};
const Matrix4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Vec3 eyeOnCircle(double teta, double y) {
    return {std::sin(teta) * (9 * zCam), y, std::cos(teta) * (-9 * zCam)};
}

struct MouseState {
    int x;
    int y;
    bool left;
    bool middle;
    bool right;
    double teta;

    static MouseState current() {
        return {MouseData::mousex,
                MouseData::mousey,
                MouseData::leftButtonPressed,
                MouseData::middleButtonPressed,
                MouseData::rightButtonPressed,
                MouseData::teta};
    }
    bool operator==(const MouseState& o) const {
        return x == o.x && y == o.y && left == o.left && middle == o.middle && right == o.right &&
               teta == o.teta;
    }
};

void PrintTo(const MouseState& s, std::ostream* os) {
    *os << "{x " << s.x << ", y " << s.y << ", left " << s.left << ", middle " << s.middle
        << ", right " << s.right << ", teta " << s.teta << "}";
}

} // namespace

class MouseBindings : public EventControllerFixture {
protected:
    void press(Uint8 button, Sint32 x, Sint32 y) {
        EXPECT_FALSE(handle(buttonEvent(SDL_MOUSEBUTTONDOWN, button, x, y)));
    }
    void release(Uint8 button, Sint32 x, Sint32 y) {
        EXPECT_FALSE(handle(buttonEvent(SDL_MOUSEBUTTONUP, button, x, y)));
    }
    void moveTo(Sint32 x, Sint32 y) { EXPECT_FALSE(handle(motionEvent(x, y))); }

    // Mouse handling shows the back buffer but never draws into it.
    void TearDown() override {
        EXPECT_EQ(modele->getMAngleRotation(), 0.0) << "a mouse event drew a frame";
    }
};

// ---------------------------------------------------------------------------
// Presses and releases of buttons 1 to 3

struct ButtonCase {
    const char* name;
    Uint8 button;
    bool MouseState::*flag;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackedButtons : public MouseBindings, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TrackedButtons, PressSetsItsFlagAndStoresThePosition) {
    press(GetParam().button, 123, 456);

    MouseState expected{123, 456, false, false, false, 0.0};
    expected.*GetParam().flag = true;
    EXPECT_EQ(MouseState::current(), expected);
    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(aim(), kAimStart);
}

TEST_P(TrackedButtons, ReleaseClearsItsFlagAndKeepsThePressPosition) {
    MouseData::leftButtonPressed = true;
    MouseData::middleButtonPressed = true;
    MouseData::rightButtonPressed = true;
    MouseData::mousex = 10;
    MouseData::mousey = 20;

    release(GetParam().button, 300, 400);

    MouseState expected{10, 20, true, true, true, 0.0};
    expected.*GetParam().flag = false;
    EXPECT_EQ(MouseState::current(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TrackedButtons,
    ::testing::Values(ButtonCase{"Left", SDL_BUTTON_LEFT, &MouseState::left},
                      ButtonCase{"Middle", SDL_BUTTON_MIDDLE, &MouseState::middle},
                      ButtonCase{"Right", SDL_BUTTON_RIGHT, &MouseState::right}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Buttons 4 and up

class OtherButtons : public MouseBindings, public ::testing::WithParamInterface<Uint8> {};

TEST_P(OtherButtons, PressChangesNothing) {
    MouseData::mousex = 10;
    MouseData::mousey = 20;
    const MouseState before = MouseState::current();

    press(GetParam(), 300, 400);

    EXPECT_EQ(MouseState::current(), before);
}

TEST_P(OtherButtons, ReleaseChangesNothing) {
    MouseData::leftButtonPressed = true;
    MouseData::middleButtonPressed = true;
    MouseData::rightButtonPressed = true;
    const MouseState before = MouseState::current();

    release(GetParam(), 300, 400);

    EXPECT_EQ(MouseState::current(), before);
}

INSTANTIATE_TEST_SUITE_P(Buttons, OtherButtons,
                         ::testing::Values(Uint8{SDL_BUTTON_X1}, Uint8{SDL_BUTTON_X2}, Uint8{6},
                                           Uint8{255}),
                         [](const ::testing::TestParamInfo<Uint8>& info) {
                             return "Button" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// Motion

TEST_F(MouseBindings, RightDragMovesTheAimPointByEachStepOfTheDrag) {
    press(SDL_BUTTON_RIGHT, 100, 200);

    moveTo(130, 180);
    EXPECT_EQ(aim(), (Vec3{30.0, 0.0, -20.0}));
    EXPECT_EQ(MouseData::mousex, 130);
    EXPECT_EQ(MouseData::mousey, 180);

    moveTo(135, 190);
    EXPECT_EQ(aim(), (Vec3{35.0, 0.0, -10.0}));
    EXPECT_EQ(MouseData::mousex, 135);
    EXPECT_EQ(MouseData::mousey, 190);

    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(MouseData::teta, 0.0);
}

// The turn is measured from the press point, which the drag does not move, so
// each motion event at the same place turns the camera by the same step again.
TEST_F(MouseBindings, LeftDragTurnsTheEyeFromThePressPoint) {
    camera().SetpositionY(250.0);
    press(SDL_BUTTON_LEFT, 100, 200);
    const double step = 54.0 * kPi / 5400.0;

    moveTo(154, 300);
    EXPECT_DOUBLE_EQ(MouseData::teta, step);
    const Vec3 first = eyeOnCircle(MouseData::teta, 250.0);
    EXPECT_DOUBLE_EQ(eye()[0], first[0]);
    EXPECT_EQ(eye()[1], 250.0);
    EXPECT_DOUBLE_EQ(eye()[2], first[2]);

    moveTo(154, 300);
    EXPECT_DOUBLE_EQ(MouseData::teta, step + step);
    const Vec3 second = eyeOnCircle(MouseData::teta, 250.0);
    EXPECT_DOUBLE_EQ(eye()[0], second[0]);
    EXPECT_DOUBLE_EQ(eye()[2], second[2]);

    EXPECT_EQ(MouseData::mousex, 100);
    EXPECT_EQ(MouseData::mousey, 200);
    EXPECT_EQ(aim(), kAimStart);
}

TEST_F(MouseBindings, LeftDragIgnoresVerticalMotion) {
    press(SDL_BUTTON_LEFT, 100, 200);

    moveTo(100, 650);

    EXPECT_EQ(MouseData::teta, 0.0);
    EXPECT_EQ(MouseData::mousey, 200);
}

// The new eye is applied to the current matrix straight away, not left for the
// next frame.
TEST_F(MouseBindings, LeftDragAppliesTheViewingTransformAtOnce) {
    press(SDL_BUTTON_LEFT, 100, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    moveTo(370, 200);

    const Vec3 eyeNow = eye();
    expectSameMatrix(readMatrix(GL_MODELVIEW_MATRIX),
                     gluLookAtMatrix(eyeNow.data(), kAimStart.data(), kUp.data()));
}

// The right-button step stores the pointer first, so the left-button step then
// measures a zero distance: teta stays, but the eye is still put on its circle.
TEST_F(MouseBindings, BothButtonsMoveTheAimFirstThenTurnByNothing) {
    press(SDL_BUTTON_LEFT, 100, 200);
    press(SDL_BUTTON_RIGHT, 100, 200);

    moveTo(160, 230);

    EXPECT_EQ(aim(), (Vec3{60.0, 0.0, 30.0}));
    EXPECT_EQ(MouseData::teta, 0.0);
    EXPECT_EQ(eye()[0], 0.0);
    EXPECT_EQ(eye()[2], 5400.0) << "rotateView(0) was not called";
    EXPECT_EQ(MouseData::mousex, 160);
    EXPECT_EQ(MouseData::mousey, 230);
}

struct RebaseCase {
    const char* name;
    Uint8 button;
    // Pixels of the further move that still count towards the turn: none while
    // the right button is down, since its step re-stores the pointer first.
    int countedPixels;
};

void PrintTo(const RebaseCase& c, std::ostream* os) {
    *os << c.name;
}

class RebasingButtons : public MouseBindings, public ::testing::WithParamInterface<RebaseCase> {};

TEST_P(RebasingButtons, PressDuringALeftDragMovesTheTurnsOrigin) {
    press(SDL_BUTTON_LEFT, 100, 200);
    moveTo(154, 200);
    const double turned = MouseData::teta;
    ASSERT_GT(turned, 0.0);

    press(GetParam().button, 154, 200);
    moveTo(154, 200);
    EXPECT_EQ(MouseData::teta, turned) << "the turn still measures from the first press";

    moveTo(208, 200);
    EXPECT_DOUBLE_EQ(MouseData::teta, turned + GetParam().countedPixels * kPi / 5400.0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RebasingButtons,
                         ::testing::Values(RebaseCase{"Middle", SDL_BUTTON_MIDDLE, 54},
                                           RebaseCase{"Right", SDL_BUTTON_RIGHT, 0}),
                         [](const ::testing::TestParamInfo<RebaseCase>& info) {
                             return info.param.name;
                         });

// The event's own button mask says left and right are down; only the flags the
// press events set count.
TEST_F(MouseBindings, MotionWithoutAPressedButtonChangesNothing) {
    MouseData::mousex = 100;
    MouseData::mousey = 200;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const MouseState before = MouseState::current();

    EXPECT_FALSE(handle(motionEvent(400, 500, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)));

    EXPECT_EQ(MouseState::current(), before);
    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(aim(), kAimStart);
    expectSameMatrix(readMatrix(GL_MODELVIEW_MATRIX), kIdentity);
}

TEST_F(MouseBindings, ReleaseEndsTheDrag) {
    press(SDL_BUTTON_RIGHT, 100, 200);
    release(SDL_BUTTON_RIGHT, 130, 230);

    moveTo(160, 260);

    EXPECT_EQ(aim(), kAimStart);
    EXPECT_EQ(MouseData::mousex, 100);
}
