// The viewer on native Wayland (SDL's wayland video driver), under sway on
// wlroots' headless backend, typed at through a virtual keyboard and steered
// through a virtual pointer: its window appears before any key, at 700 x 700;
// keys reach it and draw; a right drag moves the aim point and a left drag
// turns the eye, as on X11, each seen in the frame the next key draws, and
// neither draws by itself; sway's close ends it with status 0 after the second
// load. On an output scaled by 2, as a HiDPI screen is, the window is still
// 700 x 700 pixels of its own and the pictures are the same in them.
// GLUT still opens Xwayland's X display, as it would on a user's desktop.
#include "CameraProjection.h"
#include "Polling.h"
#include "ScenePictures.h"
#include "SwayDesktop.h"
#include "SwayUser.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/keysym.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

// Bounds for a plain build: waitUntil and the exit wait scale them as
// CTest's timeouts are scaled (Deadlines.h).
constexpr auto kAppearTimeout = 20s;
constexpr auto kDrawTimeout = 10s;
const CameraProjection kStart = CameraProjection::atStart();

ViewerSession::Options onSway(int scale) {
    ViewerSession::Options options;
    options.desktop.kind = ViewerSession::Desktop::kSway;
    options.desktop.outputScale = scale;
    options.run.startTimeout = kAppearTimeout;
    return options;
}

// A run of the viewer on a sway output of this scale.
class WaylandRun : public ::testing::Test {
protected:
    explicit WaylandRun(int scale) : mSession(onSway(scale)) {}

    // Waits until the viewer's standard output is `expected`: the session's
    // taps return once the key is echoed, so this holds at once unless an
    // echo is missing or one more line came.
    bool outputBecomes(const std::string& expected) {
        return waitUntil([&] { return mSession.standardOutput() == expected; }, kDrawTimeout);
    }
    // Waits for the window in sway's tree and for the first load's report.
    std::optional<SwayDesktop::Rectangle> appearedWindow() {
        if (!mSession.waitUntilMapped().has_value()) {
            return std::nullopt;
        }
        if (!waitUntil([&] { return mSession.standardOutput() == kLoadedLine; }, kAppearTimeout)) {
            ADD_FAILURE() << "no load report: " << mSession.standardOutput();
        }
        return mSession.sway().window();
    }
    // The frame `p` draws, once its echo has made the output `output`.
    Image drawnWithP(const std::string& output) {
        const Image picture = mSession.drawWith(XK_p);
        if (!outputBecomes(output)) {
            ADD_FAILURE() << "no echo of p: " << mSession.standardOutput();
        }
        return picture;
    }

    ViewerSession mSession;
};

class NativeWayland : public WaylandRun {
protected:
    NativeWayland() : WaylandRun(1) {}
};

// An output scaled by 2, as a HiDPI screen's is.
class NativeWaylandScaledByTwo : public WaylandRun {
protected:
    NativeWaylandScaledByTwo() : WaylandRun(2) {}
};

TEST_F(NativeWayland, WindowAppearsKeysDrawAndClosingEndsWithStatusZero) {
    std::optional<SwayDesktop::Rectangle> window = appearedWindow();
    ASSERT_TRUE(window.has_value()) << "the window never appeared before a key was pressed";
    EXPECT_EQ(window->width, ViewerFacts::kWindowWidth);
    EXPECT_EQ(window->height, ViewerFacts::kWindowHeight);
    ASSERT_FALSE(HasFailure());

    const CameraProjection& camera = kStart;
    const Image solarSystem = mSession.drawWith(XK_p);
    ASSERT_TRUE(outputBecomes(kLoadedLine + keyEcho("P"))) << mSession.standardOutput();
    mSession.record(solarSystem, "solar-system");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, camera, 1));

    const Image teapot = mSession.drawWith(XK_t);
    ASSERT_TRUE(outputBecomes(kLoadedLine + keyEcho("P") + keyEcho("T")))
        << mSession.standardOutput();
    mSession.record(teapot, "teapot");
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, camera));

    EXPECT_TRUE(mSession.closesWithStatusZero()) << "after sway closed its window";
    EXPECT_EQ(mSession.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
}

const ViewerSession::PointerAt kPressAt{350, 350};

// A right drag of 5 pixels right and 3 down moves the aim point 5 units
// along x and 3 along z (depth), one unit a pixel: the frame `p` draws next
// shows the solar system through the camera looking at (5, 0, 3). Flipped,
// the aim point would be 10 units, some 85 pixels, from there. The drag
// itself draws nothing: the frame after it is the second frame drawn (the
// small sphere has moved on once since the first), so no frame, and no
// frame-rate line with it, came of the drag; and it prints no line.
TEST_F(NativeWayland, RightDragMovesTheAimPointSeenInTheNextFrame) {
    const std::optional<SwayDesktop::Rectangle> window = appearedWindow();
    ASSERT_TRUE(window.has_value()) << "the window never appeared";
    const Image before = drawnWithP(kLoadedLine + keyEcho("P"));
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));

    // One motion from the press point: the motions SDL gets are the press
    // point's and the end's. sway has moved its cursor over the window when
    // the drag returns, so the picture drawWith compares p's frame with holds
    // the cursor already.
    mSession.drag(ViewerSession::kRightButton, kPressAt, {{kPressAt.x + 5, kPressAt.y + 3}});
    // Whatever the drag's events printed has reached the file by the time p's echo has.
    const Image after = drawnWithP(kLoadedLine + keyEcho("P") + keyEcho("P"));
    mSession.record(before, "before");
    mSession.record(after, "after");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, kStart.withTarget({5.0, 0.0, 3.0}), 2));
    EXPECT_TRUE(mSession.closesWithStatusZero());
    EXPECT_EQ(mSession.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("P") + kLoadedLine)
        << "the drag printed something";
}

// A left drag 270 pixels to the right turns the eye by 270 pi / 5400 = pi / 20
// radians, 9 degrees, onto its circle of radius 5400 from the far side:
// (-5400 sin 9 degrees, 0, 5400 cos 9 degrees) = (-844.746..., 0, 5333.517...).
// Without the turn the eye would stay at (0, 0, -5400), and the orbiting
// sphere show on the other side of the central one.
TEST_F(NativeWayland, LeftDragTurnsTheEyeSeenInTheNextFrame) {
    const CameraProjection turned = kStart.withEye({-844.7461112172467, 0.0, 5333.517039213744});
    const std::optional<SwayDesktop::Rectangle> window = appearedWindow();
    ASSERT_TRUE(window.has_value()) << "the window never appeared";
    const Image before = drawnWithP(kLoadedLine + keyEcho("P"));
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));

    mSession.drag(ViewerSession::kLeftButton, kPressAt, {{kPressAt.x + 270, kPressAt.y}});
    const Image after = drawnWithP(kLoadedLine + keyEcho("P") + keyEcho("P"));
    mSession.record(before, "before");
    mSession.record(after, "after");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, turned, 2));
    EXPECT_TRUE(mSession.closesWithStatusZero());
    EXPECT_EQ(mSession.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("P") + kLoadedLine)
        << "the drag printed something";
}

// Whether the SDL the viewer runs on sizes windows in the output's pixels.
// sdl2-compat turns SDL 3's SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY on for every
// program that does not ask for high density, so that an SDL 2 game's
// pixels reach the screen one for one: at scale 2 the 700 x 700 window then
// covers 350 x 350 logical pixels, sharp. SDL 2 itself sizes windows in
// logical pixels, and the compositor scales the 700 x 700 buffer up to
// 1400 x 1400. That choice is sdl2-compat's, for all the programs it runs,
// and SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY=0 gives a user SDL 2's way back;
// the viewer keeps to what the library gives. The viewer shares the test's
// library and environment, so the test's SDL answers for it, once started
// (sdl2-compat sets its defaults in SDL_Init).
bool sizedInOutputPixels() {
    if (SDL_Init(0) != 0) {
        ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
        return false;
    }
    const bool scaled =
        SDL_GetHintBoolean("SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", SDL_FALSE) == SDL_TRUE;
    SDL_Quit();
    return scaled;
}

// At scale 2 the window is 700 x 700 pixels of its own, which sway's tree
// shows as 700 x 700 logical ones on SDL 2 and as 350 x 350 on sdl2-compat;
// p then t draw the pictures they draw at scale 1, in those pixels.
TEST_F(NativeWaylandScaledByTwo, WindowIsLogicalSizeAndPicturesAreTheSame) {
    const int pixelsPerLogical = sizedInOutputPixels() ? mSession.sway().desktop().scale() : 1;
    const std::optional<SwayDesktop::Rectangle> window = appearedWindow();
    ASSERT_TRUE(window.has_value()) << "the window never appeared";
    EXPECT_EQ(window->width * pixelsPerLogical, ViewerFacts::kWindowWidth);
    EXPECT_EQ(window->height * pixelsPerLogical, ViewerFacts::kWindowHeight);
    mSession.sway().setPixelsPerLogical(pixelsPerLogical);

    const Image solarSystem = drawnWithP(kLoadedLine + keyEcho("P"));
    mSession.record(solarSystem, "solar-system");
    EXPECT_EQ(solarSystem.width(), ViewerFacts::kWindowWidth);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, kStart, 1));
    const Image teapot = mSession.drawWith(XK_t);
    ASSERT_TRUE(outputBecomes(kLoadedLine + keyEcho("P") + keyEcho("T")))
        << mSession.standardOutput();
    mSession.record(teapot, "teapot");
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, kStart));
    EXPECT_TRUE(mSession.closesWithStatusZero());
}

} // namespace
