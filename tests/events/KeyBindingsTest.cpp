// The key bindings, fed SDL key events in a real Mesa context: each bound key
// changes the camera or the scene by its own step, draws and swaps exactly one
// frame and prints its echo; unbound keys print their echo and change nothing;
// Shift changes only the steps it is meant to.
#include "EventFixture.h"

#include <GL/gl.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Unbuffered before anything is written to it, so that when stderr shares
// stdout's capture file the lines land in the order the program wrote them.
[[maybe_unused]] const bool gStdoutUnbuffered = std::setvbuf(stdout, nullptr, _IONBF, 0) == 0;

// Standard error joins standard output's capture for its lifetime.
class MergedConsole {
public:
    MergedConsole() : mCapture(1), mSavedError(dup(2)) { dup2(1, 2); }
    ~MergedConsole() {
        std::fflush(nullptr);
        dup2(mSavedError, 2);
        close(mSavedError);
    }
    MergedConsole(const MergedConsole&) = delete;
    MergedConsole& operator=(const MergedConsole&) = delete;

    std::string text() const { return mCapture.text(); }

private:
    ConsoleCapture mCapture;
    int mSavedError;
};

// Where every test here places the camera: off-axis on every coordinate, so
// that a binding that writes an absolute value, or reads the wrong coordinate,
// shows.
const Vec3 kPlacedEye{250.0, -130.0, -5400.0};
const Vec3 kPlacedAim{7.0, 11.0, -3.0};

const Uint16 kNoMod = KMOD_NONE;
const Uint16 kLeftShift = KMOD_LSHIFT;
const Uint16 kRightShift = KMOD_RSHIFT;
const Uint16 kCapsLock = KMOD_CAPS;
const Uint16 kCtrl = KMOD_CTRL;
const Uint16 kAlt = KMOD_ALT;

int countLines(const std::string& text) {
    int lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

} // namespace

class KeyBindings : public EventControllerFixture {
protected:
    void SetUp() override {
        EventControllerFixture::SetUp();
        placeCamera(kPlacedEye, kPlacedAim);
    }
};

// ---------------------------------------------------------------------------
// Keys that move one coordinate of the eye or of the aim point

enum class Coordinate { EyeX, EyeY, EyeZ, AimX, AimY, AimZ };

struct MoveCase : NamedCase {
    SDL_Keycode key;
    Uint16 mod;
    Coordinate moved;
    double delta;
};

class MoveKeys : public KeyBindings, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveKeys, MoveOneCoordinateByTheirStep) {
    const MoveCase& c = GetParam();

    EXPECT_FALSE(handle(keyDown(c.key, c.mod)));

    std::array<double, 6> expected{kPlacedEye[0], kPlacedEye[1], kPlacedEye[2],
                                   kPlacedAim[0], kPlacedAim[1], kPlacedAim[2]};
    expected[static_cast<int>(c.moved)] += c.delta;
    const Vec3 eyeNow = eye();
    const Vec3 aimNow = aim();
    const std::array<double, 6> actual{eyeNow[0], eyeNow[1], eyeNow[2],
                                       aimNow[0], aimNow[1], aimNow[2]};
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(camera().getMAngleOuvertureY(), ViewerFacts::kOpeningAngle);
    EXPECT_EQ(modele->getSelection(), Modele::kSolarSystem);
}

// x, y and z follow Shift, and only Shift; the arrows ignore it.
const MoveCase kMoveCases[] = {
    {{"X"}, SDLK_x, kNoMod, Coordinate::EyeX, -100.0},
    {{"LeftShiftX"}, SDLK_x, kLeftShift, Coordinate::EyeX, 100.0},
    {{"RightShiftX"}, SDLK_x, kRightShift, Coordinate::EyeX, 100.0},
    {{"Y"}, SDLK_y, kNoMod, Coordinate::EyeY, -100.0},
    {{"LeftShiftY"}, SDLK_y, kLeftShift, Coordinate::EyeY, 100.0},
    {{"Z"}, SDLK_z, kNoMod, Coordinate::EyeZ, -100.0},
    {{"RightShiftZ"}, SDLK_z, kRightShift, Coordinate::EyeZ, 100.0},
    {{"CapsLockX"}, SDLK_x, kCapsLock, Coordinate::EyeX, -100.0},
    {{"CtrlY"}, SDLK_y, kCtrl, Coordinate::EyeY, -100.0},
    {{"AltZ"}, SDLK_z, kAlt, Coordinate::EyeZ, -100.0},
    {{"ShiftAndCapsLockX"}, SDLK_x, kLeftShift | kCapsLock, Coordinate::EyeX, 100.0},
    {{"Up"}, SDLK_UP, kNoMod, Coordinate::EyeY, 100.0},
    {{"ShiftUp"}, SDLK_UP, kLeftShift, Coordinate::EyeY, 100.0},
    {{"Down"}, SDLK_DOWN, kNoMod, Coordinate::EyeY, -100.0},
    {{"ShiftDown"}, SDLK_DOWN, kRightShift, Coordinate::EyeY, -100.0},
    {{"Left"}, SDLK_LEFT, kNoMod, Coordinate::AimY, -5.0},
    {{"ShiftLeft"}, SDLK_LEFT, kLeftShift, Coordinate::AimY, -5.0},
    {{"Right"}, SDLK_RIGHT, kNoMod, Coordinate::AimY, 5.0},
    {{"ShiftRight"}, SDLK_RIGHT, kRightShift, Coordinate::AimY, 5.0},
};
INSTANTIATE_TEST_SUITE_P(Keys, MoveKeys, ::testing::ValuesIn(kMoveCases), CaseName());

// ---------------------------------------------------------------------------
// e and r: away from and back towards the aim point, coordinate by coordinate

struct ZoomCase : NamedCase {
    SDL_Keycode key;
    Uint16 mod;
    Vec3 eye;
};

class ZoomKeys : public KeyBindings, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomKeys, UseTheAimPointPerCoordinateAndIgnoreShift) {
    EXPECT_FALSE(handle(keyDown(GetParam().key, GetParam().mod)));

    EXPECT_EXACT_VALUE(eye(), GetParam().eye);
    EXPECT_EXACT_VALUE(aim(), kPlacedAim);
}

// From the placed eye (250, -130, -5400) and aim (7, 11, -3):
//
// e: each coordinate becomes eye * 1.1 + aim, that is 275 + 7 = 282,
//    -143 + 11 = -132 and -5940 - 3 = -5943. The double 1.1 is 8.9e-17 larger
//    than 1.1, so each product lies a hair past its decimal value: 275 and
//    -143 round back to themselves, but doubles near 5940 are 2^-40 (9.1e-13)
//    apart and -5400 * 1.1 = -5940.00000000000048 lies past half-way, so it
//    rounds to -5940.000000000001 and z is -5943.000000000001.
// r: each coordinate becomes (eye - aim) / 1.1, that is 243 / 1.1 = 220.9090...,
//    -141 / 1.1 = -128.1818... and -5397 / 1.1 = -4906.3636...; the literals
//    are the doubles nearest each quotient by the double 1.1 (printed to 17
//    digits).
const Vec3 kEyeAfterE{282.0, -132.0, -5943.000000000001};
const Vec3 kEyeAfterR{220.90909090909088, -128.18181818181816, -4906.363636363636};

const ZoomCase kZoomCases[] = {
    {{"E"}, SDLK_e, kNoMod, kEyeAfterE},
    {{"ShiftE"}, SDLK_e, kLeftShift, kEyeAfterE},
    {{"R"}, SDLK_r, kNoMod, kEyeAfterR},
    {{"ShiftR"}, SDLK_r, kRightShift, kEyeAfterR},
};
INSTANTIATE_TEST_SUITE_P(Keys, ZoomKeys, ::testing::ValuesIn(kZoomCases), CaseName());

// Back up to rounding: x comes back as 249.99999999999997.
TEST_F(KeyBindings, RAfterEBringsTheEyeBack) {
    handle(keyDown(SDLK_e));
    handle(keyDown(SDLK_r));

    EXPECT_NEAR_VALUE(eye(), kPlacedEye);
    EXPECT_EXACT_VALUE(aim(), kPlacedAim);
}

// ---------------------------------------------------------------------------
// a: the opening angle, applied to the projection at once

struct AngleCase : NamedCase {
    Uint16 mod;
    double angle;
};

class AngleKey : public KeyBindings, public ::testing::WithParamInterface<AngleCase> {};

// A frame is drawn first, so the window counts as unchanged and the frame the
// key draws does not re-apply the projection itself: only the binding can.
TEST_P(AngleKey, ChangesTheAngleByATenDegreeStepAndAppliesItAtOnce) {
    modele->Update();
    ASSERT_EQ(camera().getMAngleOuvertureY(), ViewerFacts::kOpeningAngle);

    EXPECT_FALSE(handle(keyDown(SDLK_a, GetParam().mod)));

    EXPECT_EQ(camera().getMAngleOuvertureY(), GetParam().angle);
    // The test window is square.
    EXPECT_NEAR_VALUE(
        readMatrix(GL_PROJECTION_MATRIX),
        gluPerspectiveMatrix(GetParam().angle, 1.0, ViewerFacts::kNear, ViewerFacts::kFar));
    EXPECT_EXACT_VALUE(eye(), kPlacedEye);
    EXPECT_EXACT_VALUE(aim(), kPlacedAim);
}

// The angle starts at 50 degrees, 5 pi / 18; a takes ten degrees, pi / 18, off
// and Shift+a adds them: 40 degrees is 2 pi / 9 = 0.6981317007977318 and 60
// degrees pi / 3 = 1.0471975511965976, the very doubles that
// 0.8726646259971648 -/+ 0.17453292519943295 give.
const AngleCase kAngleCases[] = {
    {{"A"}, kNoMod, 0.6981317007977318},
    {{"LeftShiftA"}, kLeftShift, 1.0471975511965976},
    {{"RightShiftA"}, kRightShift, 1.0471975511965976},
    {{"CapsLockA"}, kCapsLock, 0.6981317007977318},
};
INSTANTIATE_TEST_SUITE_P(Keys, AngleKey, ::testing::ValuesIn(kAngleCases), CaseName());

// ---------------------------------------------------------------------------
// p and t: the scene selection

struct SelectionCase : NamedCase {
    SDL_Keycode key;
    Uint16 mod;
    int selected;
};

class SelectionKeys : public KeyBindings, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionKeys, SelectTheirSceneWhateverShift) {
    // Start from the other scene so that the key has something to change.
    modele->SetSelection(1 - GetParam().selected);

    EXPECT_FALSE(handle(keyDown(GetParam().key, GetParam().mod)));

    EXPECT_EQ(modele->getSelection(), GetParam().selected);
    EXPECT_EXACT_VALUE(eye(), kPlacedEye);
    EXPECT_EXACT_VALUE(aim(), kPlacedAim);
}

const SelectionCase kSelectionCases[] = {
    {{"P"}, SDLK_p, kNoMod, Modele::kSolarSystem},
    {{"ShiftP"}, SDLK_p, kLeftShift, Modele::kSolarSystem},
    {{"T"}, SDLK_t, kNoMod, Modele::kTeaPot},
    {{"ShiftT"}, SDLK_t, kRightShift, Modele::kTeaPot},
};
INSTANTIATE_TEST_SUITE_P(Keys, SelectionKeys, ::testing::ValuesIn(kSelectionCases), CaseName());

// ---------------------------------------------------------------------------
// One frame per bound key, none for the others

struct KeyCase : NamedCase {
    SDL_Keycode key;
};

class BoundKeys : public KeyBindings, public ::testing::WithParamInterface<KeyCase> {};

// Each frame drawn advances the animation angle by one step from 0.
TEST_P(BoundKeys, DrawExactlyOneFrame) {
    EXPECT_FALSE(handle(keyDown(GetParam().key)));

    EXPECT_EQ(modele->getMAngleRotation(), ViewerFacts::kAngleStep);
}

const KeyCase kBoundKeys[] = {
    {{"KeyX"}, SDLK_x},         {{"KeyY"}, SDLK_y},       {{"KeyZ"}, SDLK_z},
    {{"KeyUp"}, SDLK_UP},       {{"KeyDown"}, SDLK_DOWN}, {{"KeyLeft"}, SDLK_LEFT},
    {{"KeyRight"}, SDLK_RIGHT}, {{"KeyE"}, SDLK_e},       {{"KeyR"}, SDLK_r},
    {{"KeyA"}, SDLK_a},         {{"KeyP"}, SDLK_p},       {{"KeyT"}, SDLK_t},
};
INSTANTIATE_TEST_SUITE_P(Keys, BoundKeys, ::testing::ValuesIn(kBoundKeys), CaseName());

class UnboundKeys : public KeyBindings, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UnboundKeys, PrintTheirLineAndChangeNothing) {
    modele->SetSelection(Modele::kTeaPot);
    ConsoleCapture out(1);
    ConsoleCapture err(2);

    EXPECT_FALSE(handle(keyDown(GetParam().key, kLeftShift)));

    EXPECT_EQ(out.text(), ViewerFacts::keyEcho(SDL_GetKeyName(GetParam().key)));
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(modele->getMAngleRotation(), 0.0) << "an unbound key drew a frame";
    EXPECT_EXACT_VALUE(eye(), kPlacedEye);
    EXPECT_EXACT_VALUE(aim(), kPlacedAim);
    EXPECT_EQ(camera().getMAngleOuvertureY(), ViewerFacts::kOpeningAngle);
    EXPECT_EQ(modele->getSelection(), Modele::kTeaPot);
}

// Among them the letters next to bound ones, the modifiers alone and the keypad
// arrows, which share nothing with the arrow keys but their look.
const KeyCase kUnboundKeys[] = {
    {{"Q"}, SDLK_q},
    {{"W"}, SDLK_w},
    {{"B"}, SDLK_b},
    {{"Space"}, SDLK_SPACE},
    {{"Return"}, SDLK_RETURN},
    {{"LeftShift"}, SDLK_LSHIFT},
    {{"RightShift"}, SDLK_RSHIFT},
    {{"CapsLock"}, SDLK_CAPSLOCK},
    {{"F1"}, SDLK_F1},
    {{"Keypad8"}, SDLK_KP_8},
    {{"Keypad4"}, SDLK_KP_4},
    {{"Digit0"}, SDLK_0},
};
INSTANTIATE_TEST_SUITE_P(Keys, UnboundKeys, ::testing::ValuesIn(kUnboundKeys), CaseName());

// ---------------------------------------------------------------------------
// The key echo

struct EchoCase : NamedCase {
    SDL_Keycode key;
    Uint16 mod;
    Uint8 repeat;
    const char* keyName;
};

class KeyEcho : public KeyBindings, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(KeyEcho, PrintsTheKeyNameOncePerKeyDown) {
    ConsoleCapture out(1);

    handle(keyDown(GetParam().key, GetParam().mod, GetParam().repeat));

    EXPECT_EQ(out.text(), ViewerFacts::keyEcho(GetParam().keyName));
}

const EchoCase kEchoCases[] = {
    {{"X"}, SDLK_x, kNoMod, 0, "X"},
    {{"ShiftX"}, SDLK_x, kLeftShift, 0, "X"},
    {{"RepeatedX"}, SDLK_x, kNoMod, 1, "X"},
    {{"Up"}, SDLK_UP, kNoMod, 0, "Up"},
    {{"Left"}, SDLK_LEFT, kNoMod, 0, "Left"},
    {{"LeftShift"}, SDLK_LSHIFT, kLeftShift, 0, "Left Shift"},
    {{"UnboundQ"}, SDLK_q, kNoMod, 0, "Q"},
    {{"RepeatedUnboundSpace"}, SDLK_SPACE, kNoMod, 1, "Space"},
};
INSTANTIATE_TEST_SUITE_P(Keys, KeyEcho, ::testing::ValuesIn(kEchoCases), CaseName());

TEST_F(KeyBindings, AutoRepeatRepeatsTheEffectTheFrameAndTheLine) {
    ConsoleCapture out(1);

    handle(keyDown(SDLK_x));
    handle(keyDown(SDLK_x, kNoMod, 1));
    handle(keyDown(SDLK_x, kNoMod, 1));

    EXPECT_EQ(out.text(),
              ViewerFacts::keyEcho("X") + ViewerFacts::keyEcho("X") + ViewerFacts::keyEcho("X"));
    EXPECT_EQ(eye()[0], -50.0); // 250 - 3 * 100
    // Three frames: 0.3 + 0.3 + 0.3 in double, not 0.9.
    EXPECT_EQ(modele->getMAngleRotation(), 0.8999999999999999);
}

// With the clock an hour on, the frame the key draws makes the frame counter
// report; the key's line must already be out by then.
TEST_F(KeyBindings, EchoComesBeforeTheFrameRateReportOfTheFrameItDraws) {
    FakeClock::setTicks(3600 * 1000);
    std::string console;
    {
        MergedConsole merged;
        handle(keyDown(SDLK_x));
        console = merged.text();
    }
    FakeClock::setTicks(0);

    ASSERT_EQ(countLines(console), 2) << console;
    EXPECT_EQ(console.rfind(ViewerFacts::keyEcho("X"), 0), 0u) << console;
    EXPECT_NE(console.find("Frames"), std::string::npos) << console;
}
