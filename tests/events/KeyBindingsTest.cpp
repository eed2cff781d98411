#include "EventFixture.h"

#include <GL/gl.h>

#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kAnimationStep = 0.3;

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

// Off-axis on every coordinate, so that a binding that writes an absolute value,
// or reads the wrong coordinate, shows.
const Vec3 kEyeStart{250.0, -130.0, -5400.0};
const Vec3 kAimStart{7.0, 11.0, -3.0};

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
        placeCamera(kEyeStart, kAimStart);
    }
};

// ---------------------------------------------------------------------------
// Keys that move one coordinate of the eye or of the aim point

enum class Coordinate { EyeX, EyeY, EyeZ, AimX, AimY, AimZ };

struct MoveCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
    Coordinate moved;
    double delta;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveKeys : public KeyBindings, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveKeys, MoveOneCoordinateByTheirStep) {
    const MoveCase& c = GetParam();
    const double angleBefore = camera().getMAngleOuvertureY();

    EXPECT_FALSE(handle(keyDown(c.key, c.mod)));

    std::array<double, 6> expected{kEyeStart[0], kEyeStart[1], kEyeStart[2],
                                   kAimStart[0], kAimStart[1], kAimStart[2]};
    expected[static_cast<int>(c.moved)] += c.delta;
    const Vec3 eyeNow = eye();
    const Vec3 aimNow = aim();
    const std::array<double, 6> actual{eyeNow[0], eyeNow[1], eyeNow[2],
                                       aimNow[0], aimNow[1], aimNow[2]};
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(camera().getMAngleOuvertureY(), angleBefore);
    EXPECT_EQ(modele->getSelection(), Modele::kSolarSystem);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MoveKeys,
    ::testing::Values(MoveCase{"X", SDLK_x, kNoMod, Coordinate::EyeX, -100.0},
                      MoveCase{"LeftShiftX", SDLK_x, kLeftShift, Coordinate::EyeX, 100.0},
                      MoveCase{"RightShiftX", SDLK_x, kRightShift, Coordinate::EyeX, 100.0},
                      MoveCase{"Y", SDLK_y, kNoMod, Coordinate::EyeY, -100.0},
                      MoveCase{"LeftShiftY", SDLK_y, kLeftShift, Coordinate::EyeY, 100.0},
                      MoveCase{"Z", SDLK_z, kNoMod, Coordinate::EyeZ, -100.0},
                      MoveCase{"RightShiftZ", SDLK_z, kRightShift, Coordinate::EyeZ, 100.0},
                      MoveCase{"CapsLockX", SDLK_x, kCapsLock, Coordinate::EyeX, -100.0},
                      MoveCase{"CtrlY", SDLK_y, kCtrl, Coordinate::EyeY, -100.0},
                      MoveCase{"AltZ", SDLK_z, kAlt, Coordinate::EyeZ, -100.0},
                      MoveCase{"ShiftAndCapsLockX", SDLK_x,
                               static_cast<Uint16>(kLeftShift | kCapsLock), Coordinate::EyeX,
                               100.0},
                      MoveCase{"Up", SDLK_UP, kNoMod, Coordinate::EyeY, 100.0},
                      MoveCase{"ShiftUp", SDLK_UP, kLeftShift, Coordinate::EyeY, 100.0},
                      MoveCase{"Down", SDLK_DOWN, kNoMod, Coordinate::EyeY, -100.0},
                      MoveCase{"ShiftDown", SDLK_DOWN, kRightShift, Coordinate::EyeY, -100.0},
                      MoveCase{"Left", SDLK_LEFT, kNoMod, Coordinate::AimY, -5.0},
                      MoveCase{"ShiftLeft", SDLK_LEFT, kLeftShift, Coordinate::AimY, -5.0},
                      MoveCase{"Right", SDLK_RIGHT, kNoMod, Coordinate::AimY, 5.0},
                      MoveCase{"ShiftRight", SDLK_RIGHT, kRightShift, Coordinate::AimY, 5.0}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// e and r: away from and back towards the aim point, coordinate by coordinate

struct ZoomCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << c.name;
}

Vec3 zoomedEye(SDL_Keycode key) {
    Vec3 expected{};
    for (int i = 0; i < 3; ++i) {
        expected[i] =
            key == SDLK_e ? kEyeStart[i] * 1.1 + kAimStart[i] : (kEyeStart[i] - kAimStart[i]) / 1.1;
    }
    return expected;
}

class ZoomKeys : public KeyBindings, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomKeys, UseTheAimPointPerCoordinateAndIgnoreShift) {
    EXPECT_FALSE(handle(keyDown(GetParam().key, GetParam().mod)));

    const Vec3 expected = zoomedEye(GetParam().key);
    const Vec3 actual = eye();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "coordinate " << i;
    }
    EXPECT_EQ(aim(), kAimStart);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ZoomKeys,
    ::testing::Values(ZoomCase{"E", SDLK_e, kNoMod}, ZoomCase{"ShiftE", SDLK_e, kLeftShift},
                      ZoomCase{"R", SDLK_r, kNoMod}, ZoomCase{"ShiftR", SDLK_r, kRightShift}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

TEST_F(KeyBindings, RAfterEBringsTheEyeBack) {
    handle(keyDown(SDLK_e));
    handle(keyDown(SDLK_r));

    const Vec3 actual = eye();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], kEyeStart[i], 1e-9 * 5400.0) << "coordinate " << i;
    }
    EXPECT_EQ(aim(), kAimStart);
}

// ---------------------------------------------------------------------------
// a: the opening angle, applied to the projection at once

struct AngleCase {
    const char* name;
    Uint16 mod;
    double sign;
};

void PrintTo(const AngleCase& c, std::ostream* os) {
    *os << c.name;
}

class AngleKey : public KeyBindings, public ::testing::WithParamInterface<AngleCase> {};

// A frame is drawn first, so the window counts as unchanged and the frame the
// key draws does not re-apply the projection itself: only the binding can.
TEST_P(AngleKey, ChangesTheAngleByATenDegreeStepAndAppliesItAtOnce) {
    modele->Update();
    const double before = camera().getMAngleOuvertureY();

    EXPECT_FALSE(handle(keyDown(SDLK_a, GetParam().mod)));

    const double after = camera().getMAngleOuvertureY();
    EXPECT_DOUBLE_EQ(after, before + (kPi * GetParam().sign * 100.0) / 1800.0);
    EXPECT_NEAR(after - before, GetParam().sign * kPi / 18.0, 1e-15);
    expectSameMatrix(readMatrix(GL_PROJECTION_MATRIX),
                     gluPerspectiveMatrix(after, 1.0, 0.2, 100000.0));
    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(aim(), kAimStart);
}

INSTANTIATE_TEST_SUITE_P(Keys, AngleKey,
                         ::testing::Values(AngleCase{"A", kNoMod, -1.0},
                                           AngleCase{"LeftShiftA", kLeftShift, 1.0},
                                           AngleCase{"RightShiftA", kRightShift, 1.0},
                                           AngleCase{"CapsLockA", kCapsLock, -1.0}),
                         [](const ::testing::TestParamInfo<AngleCase>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------
// p and t: the scene selection

struct SelectionCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
    int selected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectionKeys : public KeyBindings, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionKeys, SelectTheirSceneWhateverShift) {
    // Start from the other scene so that the key has something to change.
    modele->SetSelection(1 - GetParam().selected);

    EXPECT_FALSE(handle(keyDown(GetParam().key, GetParam().mod)));

    EXPECT_EQ(modele->getSelection(), GetParam().selected);
    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(aim(), kAimStart);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SelectionKeys,
    ::testing::Values(SelectionCase{"P", SDLK_p, kNoMod, Modele::kSolarSystem},
                      SelectionCase{"ShiftP", SDLK_p, kLeftShift, Modele::kSolarSystem},
                      SelectionCase{"T", SDLK_t, kNoMod, Modele::kTeaPot},
                      SelectionCase{"ShiftT", SDLK_t, kRightShift, Modele::kTeaPot}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// One frame per bound key, none for the others

class BoundKeys : public KeyBindings, public ::testing::WithParamInterface<SDL_Keycode> {};

TEST_P(BoundKeys, DrawExactlyOneFrame) {
    const double before = modele->getMAngleRotation();

    EXPECT_FALSE(handle(keyDown(GetParam())));

    EXPECT_EQ(modele->getMAngleRotation(), before + kAnimationStep);
}

INSTANTIATE_TEST_SUITE_P(Keys, BoundKeys,
                         ::testing::Values(SDLK_x, SDLK_y, SDLK_z, SDLK_UP, SDLK_DOWN, SDLK_LEFT,
                                           SDLK_RIGHT, SDLK_e, SDLK_r, SDLK_a, SDLK_p, SDLK_t),
                         [](const ::testing::TestParamInfo<SDL_Keycode>& info) {
                             return std::string("Key") + SDL_GetKeyName(info.param);
                         });

class UnboundKeys : public KeyBindings, public ::testing::WithParamInterface<SDL_Keycode> {};

TEST_P(UnboundKeys, PrintTheirLineAndChangeNothing) {
    modele->SetSelection(Modele::kTeaPot);
    const double angleBefore = camera().getMAngleOuvertureY();
    ConsoleCapture out(1);
    ConsoleCapture err(2);

    EXPECT_FALSE(handle(keyDown(GetParam(), kLeftShift)));

    EXPECT_EQ(out.text(), echoLine(SDL_GetKeyName(GetParam())));
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(modele->getMAngleRotation(), 0.0) << "an unbound key drew a frame";
    EXPECT_EQ(eye(), kEyeStart);
    EXPECT_EQ(aim(), kAimStart);
    EXPECT_EQ(camera().getMAngleOuvertureY(), angleBefore);
    EXPECT_EQ(modele->getSelection(), Modele::kTeaPot);
}

// Among them the letters next to bound ones, the modifiers alone and the keypad
// arrows, which share nothing with the arrow keys but their look.
INSTANTIATE_TEST_SUITE_P(Keys, UnboundKeys,
                         ::testing::Values(SDLK_q, SDLK_w, SDLK_b, SDLK_SPACE, SDLK_RETURN,
                                           SDLK_LSHIFT, SDLK_RSHIFT, SDLK_CAPSLOCK, SDLK_F1,
                                           SDLK_KP_8, SDLK_KP_4, SDLK_0),
                         [](const ::testing::TestParamInfo<SDL_Keycode>& info) {
                             return "Keycode" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// The key echo

struct EchoCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
    Uint8 repeat;
    const char* keyName;
};

void PrintTo(const EchoCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyEcho : public KeyBindings, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(KeyEcho, PrintsTheKeyNameOncePerKeyDown) {
    ConsoleCapture out(1);

    handle(keyDown(GetParam().key, GetParam().mod, GetParam().repeat));

    EXPECT_EQ(out.text(), echoLine(GetParam().keyName));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEcho,
    ::testing::Values(EchoCase{"X", SDLK_x, kNoMod, 0, "X"},
                      EchoCase{"ShiftX", SDLK_x, kLeftShift, 0, "X"},
                      EchoCase{"RepeatedX", SDLK_x, kNoMod, 1, "X"},
                      EchoCase{"Up", SDLK_UP, kNoMod, 0, "Up"},
                      EchoCase{"Left", SDLK_LEFT, kNoMod, 0, "Left"},
                      EchoCase{"LeftShift", SDLK_LSHIFT, kLeftShift, 0, "Left Shift"},
                      EchoCase{"UnboundQ", SDLK_q, kNoMod, 0, "Q"},
                      EchoCase{"RepeatedUnboundSpace", SDLK_SPACE, kNoMod, 1, "Space"}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

TEST_F(KeyBindings, AutoRepeatRepeatsTheEffectTheFrameAndTheLine) {
    ConsoleCapture out(1);

    handle(keyDown(SDLK_x));
    handle(keyDown(SDLK_x, kNoMod, 1));
    handle(keyDown(SDLK_x, kNoMod, 1));

    EXPECT_EQ(out.text(), echoLine("X") + echoLine("X") + echoLine("X"));
    EXPECT_DOUBLE_EQ(eye()[0], kEyeStart[0] - 300.0);
    EXPECT_EQ(modele->getMAngleRotation(), kAnimationStep + kAnimationStep + kAnimationStep);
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
    EXPECT_EQ(console.rfind(echoLine("X"), 0), 0u) << console;
    EXPECT_NE(console.find("Frames"), std::string::npos) << console;
}
