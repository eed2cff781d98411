// The mouse bindings, fed SDL mouse events in a real Mesa context: a right
// drag moves the aim point by each step, a left drag turns the eye by the
// distance from the press point, other buttons change nothing, and no mouse
// event draws a frame (a drag's motion swaps without drawing).
#include "EventFixture.h"
#include "SwapCounter.h"

#include <GL/gl.h>

#include <ostream>
#include <vector>

namespace {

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

// One mouse event: a press or a release of a button, or a motion to (x, y).
struct MouseStep {
    Uint32 type;
    Uint8 button; // unused by a motion
    Sint32 x;
    Sint32 y;
};

MouseStep pressOf(Uint8 button, Sint32 x, Sint32 y) {
    return {SDL_MOUSEBUTTONDOWN, button, x, y};
}
MouseStep releaseOf(Uint8 button, Sint32 x, Sint32 y) {
    return {SDL_MOUSEBUTTONUP, button, x, y};
}
MouseStep motionTo(Sint32 x, Sint32 y) {
    return {SDL_MOUSEMOTION, 0, x, y};
}

} // namespace

class MouseBindings : public EventControllerFixture {
protected:
    void SetUp() override {
        EventControllerFixture::SetUp();
        SwapCounter::reset();
    }

    void play(const MouseStep& step) {
        const SDL_Event event = step.type == SDL_MOUSEMOTION
                                    ? motionEvent(step.x, step.y)
                                    : buttonEvent(step.type, step.button, step.x, step.y);
        EXPECT_FALSE(handle(event));
    }
    void press(Uint8 button, Sint32 x, Sint32 y) { play(pressOf(button, x, y)); }
    void release(Uint8 button, Sint32 x, Sint32 y) { play(releaseOf(button, x, y)); }
    void moveTo(Sint32 x, Sint32 y) { play(motionTo(x, y)); }
};

// ---------------------------------------------------------------------------
// The mouse shows the back buffer but never draws a frame

struct MouseEventCase : NamedCase {
    std::vector<MouseStep> steps;
    int swaps;
};

class MouseEvents : public MouseBindings, public ::testing::WithParamInterface<MouseEventCase> {};

// Modele::Update is the one call that draws a frame, and each call advances the
// animation angle from 0 by a step. A drag's motion swaps once for each of the
// left and right buttons held; presses, releases and other motion never swap.
TEST_P(MouseEvents, DrawNoFrameAndSwapOnlyForADrag) {
    for (const MouseStep& step : GetParam().steps) {
        play(step);
    }

    EXPECT_EQ(modele->getMAngleRotation(), 0.0) << "a frame was drawn";
    EXPECT_EQ(SwapCounter::swaps(), GetParam().swaps);
}

const MouseEventCase kMouseEventCases[] = {
    {{"LeftPress"}, {pressOf(SDL_BUTTON_LEFT, 100, 200)}, 0},
    {{"MiddlePress"}, {pressOf(SDL_BUTTON_MIDDLE, 100, 200)}, 0},
    {{"RightPress"}, {pressOf(SDL_BUTTON_RIGHT, 100, 200)}, 0},
    {{"Button4Press"}, {pressOf(SDL_BUTTON_X1, 100, 200)}, 0},
    {{"LeftRelease"},
     {pressOf(SDL_BUTTON_LEFT, 100, 200), releaseOf(SDL_BUTTON_LEFT, 160, 230)},
     0},
    {{"MiddleRelease"},
     {pressOf(SDL_BUTTON_MIDDLE, 100, 200), releaseOf(SDL_BUTTON_MIDDLE, 160, 230)},
     0},
    {{"RightRelease"},
     {pressOf(SDL_BUTTON_RIGHT, 100, 200), releaseOf(SDL_BUTTON_RIGHT, 160, 230)},
     0},
    {{"MotionWithNoButton"}, {motionTo(160, 230)}, 0},
    {{"MiddleDrag"}, {pressOf(SDL_BUTTON_MIDDLE, 100, 200), motionTo(160, 230)}, 0},
    {{"MotionAfterRightRelease"},
     {pressOf(SDL_BUTTON_RIGHT, 100, 200), releaseOf(SDL_BUTTON_RIGHT, 100, 200),
      motionTo(160, 230)},
     0},
    {{"LeftDrag"}, {pressOf(SDL_BUTTON_LEFT, 100, 200), motionTo(160, 230)}, 1},
    {{"RightDrag"}, {pressOf(SDL_BUTTON_RIGHT, 100, 200), motionTo(160, 230)}, 1},
    {{"LeftDragTwoMotions"},
     {pressOf(SDL_BUTTON_LEFT, 100, 200), motionTo(160, 230), motionTo(170, 240)},
     2},
    {{"BothButtonsDrag"},
     {pressOf(SDL_BUTTON_LEFT, 100, 200), pressOf(SDL_BUTTON_RIGHT, 100, 200), motionTo(160, 230)},
     2},
};
INSTANTIATE_TEST_SUITE_P(Mouse, MouseEvents, ::testing::ValuesIn(kMouseEventCases), CaseName());

// ---------------------------------------------------------------------------
// Presses and releases of buttons 1 to 3

// A member of MouseState, named: clang-format 14 and 19 agree on the
// pointer's spacing here alone.
using MouseFlag = bool MouseState::*;

struct ButtonCase : NamedCase {
    Uint8 button;
    MouseFlag flag;
};

class TrackedButtons : public MouseBindings, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TrackedButtons, PressSetsItsFlagAndStoresThePosition) {
    press(GetParam().button, 123, 456);

    MouseState expected{123, 456, false, false, false, 0.0};
    expected.*GetParam().flag = true;
    EXPECT_EQ(MouseState::current(), expected);
    EXPECT_EXACT_VALUE(eye(), ViewerFacts::kEye);
    EXPECT_EXACT_VALUE(aim(), ViewerFacts::kAim);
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

const ButtonCase kTrackedButtons[] = {
    {{"Left"}, SDL_BUTTON_LEFT, &MouseState::left},
    {{"Middle"}, SDL_BUTTON_MIDDLE, &MouseState::middle},
    {{"Right"}, SDL_BUTTON_RIGHT, &MouseState::right},
};
INSTANTIATE_TEST_SUITE_P(Buttons, TrackedButtons, ::testing::ValuesIn(kTrackedButtons), CaseName());

// ---------------------------------------------------------------------------
// Buttons 4 and up

struct OtherButtonCase : NamedCase {
    Uint8 button;
};

class OtherButtons : public MouseBindings, public ::testing::WithParamInterface<OtherButtonCase> {};

TEST_P(OtherButtons, PressChangesNothing) {
    MouseData::mousex = 10;
    MouseData::mousey = 20;
    const MouseState before = MouseState::current();

    press(GetParam().button, 300, 400);

    EXPECT_EQ(MouseState::current(), before);
}

TEST_P(OtherButtons, ReleaseChangesNothing) {
    MouseData::leftButtonPressed = true;
    MouseData::middleButtonPressed = true;
    MouseData::rightButtonPressed = true;
    const MouseState before = MouseState::current();

    release(GetParam().button, 300, 400);

    EXPECT_EQ(MouseState::current(), before);
}

const OtherButtonCase kOtherButtons[] = {
    {{"Button4"}, SDL_BUTTON_X1},
    {{"Button5"}, SDL_BUTTON_X2},
    {{"Button6"}, 6},
    {{"Button255"}, 255},
};
INSTANTIATE_TEST_SUITE_P(Buttons, OtherButtons, ::testing::ValuesIn(kOtherButtons), CaseName());

// ---------------------------------------------------------------------------
// Motion

// The aim point moves by the pointer's step along x and z: (30, -20), then (5, 10).
TEST_F(MouseBindings, RightDragMovesTheAimPointByEachStepOfTheDrag) {
    press(SDL_BUTTON_RIGHT, 100, 200);

    moveTo(130, 180);
    EXPECT_EXACT_VALUE(aim(), (Vec3{30.0, 0.0, -20.0}));
    EXPECT_EQ(MouseData::mousex, 130);
    EXPECT_EQ(MouseData::mousey, 180);

    moveTo(135, 190);
    EXPECT_EXACT_VALUE(aim(), (Vec3{35.0, 0.0, -10.0}));
    EXPECT_EQ(MouseData::mousex, 135);
    EXPECT_EQ(MouseData::mousey, 190);

    EXPECT_EXACT_VALUE(eye(), ViewerFacts::kEye);
    EXPECT_EQ(MouseData::teta, 0.0);
}

// The turn is measured from the press point, which the drag does not move, so
// each motion event at the same place turns the camera by the same step again.
//
// 54 pixels right of the press point add 54 * pi / 5400 = pi / 100 to teta; in
// double, 54 * pi rounds down, so teta is 0.03141592653589793, a unit in the
// last place below the double nearest pi / 100, and twice that is
// 0.06283185307179585. The eye goes to (-5400 sin teta, y, 5400 cos teta) on
// its circle, its height kept: 5400 sin(pi / 100) = 169.618099021893 and
// 5400 cos(pi / 100) = 5397.33542597495, 5400 sin(pi / 50) = 339.068805458292
// and 5400 cos(pi / 50) = 5389.34433351267.
TEST_F(MouseBindings, LeftDragTurnsTheEyeFromThePressPoint) {
    camera().SetpositionY(250.0);
    press(SDL_BUTTON_LEFT, 100, 200);

    moveTo(154, 300);
    EXPECT_EQ(MouseData::teta, 0.03141592653589793);
    EXPECT_NEAR_VALUE(eye(), (Vec3{-169.618099021893, 250.0, 5397.33542597495}));

    moveTo(154, 300);
    EXPECT_EQ(MouseData::teta, 0.06283185307179585);
    EXPECT_NEAR_VALUE(eye(), (Vec3{-339.068805458292, 250.0, 5389.34433351267}));

    EXPECT_EQ(MouseData::mousex, 100);
    EXPECT_EQ(MouseData::mousey, 200);
    EXPECT_EXACT_VALUE(aim(), ViewerFacts::kAim);
}

TEST_F(MouseBindings, LeftDragIgnoresVerticalMotion) {
    press(SDL_BUTTON_LEFT, 100, 200);

    moveTo(100, 650);

    EXPECT_EQ(MouseData::teta, 0.0);
    EXPECT_EQ(MouseData::mousey, 200);
}

// The new eye is applied to the current matrix straight away, not left for the
// next frame. 270 pixels turn by 270 * pi / 5400 = pi / 20, which puts the eye
// at (-5400 sin(pi / 20), 0, 5400 cos(pi / 20)) = (-844.746111217247, 0,
// 5333.51703921374).
TEST_F(MouseBindings, LeftDragAppliesTheViewingTransformAtOnce) {
    press(SDL_BUTTON_LEFT, 100, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    moveTo(370, 200);

    const Vec3 turnedEye{-844.746111217247, 0.0, 5333.51703921374};
    EXPECT_NEAR_VALUE(eye(), turnedEye);
    EXPECT_NEAR_VALUE(
        readMatrix(GL_MODELVIEW_MATRIX),
        gluLookAtMatrix(turnedEye.data(), ViewerFacts::kAim.data(), ViewerFacts::kUp.data()));
}

// The right-button step stores the pointer first, so the left-button step then
// measures a zero distance: teta stays, but the eye is still put on its circle,
// at (-5400 sin 0, 0, 5400 cos 0).
TEST_F(MouseBindings, BothButtonsMoveTheAimFirstThenTurnByNothing) {
    press(SDL_BUTTON_LEFT, 100, 200);
    press(SDL_BUTTON_RIGHT, 100, 200);

    moveTo(160, 230);

    EXPECT_EXACT_VALUE(aim(), (Vec3{60.0, 0.0, 30.0}));
    EXPECT_EQ(MouseData::teta, 0.0);
    EXPECT_EXACT_VALUE(eye(), (Vec3{0.0, 0.0, 5400.0})) << "rotateView(0) was not called";
    EXPECT_EQ(MouseData::mousex, 160);
    EXPECT_EQ(MouseData::mousey, 230);
}

struct RebaseCase : NamedCase {
    Uint8 button;
    double teta; // after the further move
};

class RebasingButtons : public MouseBindings, public ::testing::WithParamInterface<RebaseCase> {};

TEST_P(RebasingButtons, PressDuringALeftDragMovesTheTurnsOrigin) {
    press(SDL_BUTTON_LEFT, 100, 200);
    moveTo(154, 200);
    ASSERT_EQ(MouseData::teta, 0.03141592653589793);

    press(GetParam().button, 154, 200);
    moveTo(154, 200);
    EXPECT_EQ(MouseData::teta, 0.03141592653589793)
        << "the turn still measures from the first press";

    moveTo(208, 200);
    EXPECT_EQ(MouseData::teta, GetParam().teta);
}

// The first 54 pixels turned by pi / 100 (0.03141592653589793, as above). From
// the new origin the further move counts 54 more pixels, pi / 50 in all
// (0.06283185307179585) - none while the right button is down, since its step
// re-stores the pointer before the left-button step measures.
const RebaseCase kRebaseCases[] = {
    {{"Middle"}, SDL_BUTTON_MIDDLE, 0.06283185307179585},
    {{"Right"}, SDL_BUTTON_RIGHT, 0.03141592653589793},
};
INSTANTIATE_TEST_SUITE_P(Buttons, RebasingButtons, ::testing::ValuesIn(kRebaseCases), CaseName());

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
    EXPECT_EXACT_VALUE(eye(), ViewerFacts::kEye);
    EXPECT_EXACT_VALUE(aim(), ViewerFacts::kAim);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), kIdentity);
}

TEST_F(MouseBindings, ReleaseEndsTheDrag) {
    press(SDL_BUTTON_RIGHT, 100, 200);
    release(SDL_BUTTON_RIGHT, 130, 230);

    moveTo(160, 260);

    EXPECT_EXACT_VALUE(aim(), ViewerFacts::kAim);
    EXPECT_EQ(MouseData::mousex, 100);
}
