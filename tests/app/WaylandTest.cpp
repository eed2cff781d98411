// The viewer on native Wayland (SDL's wayland video driver), under sway on
// wlroots' headless backend, typed at through a virtual keyboard and steered
// through a virtual pointer: its window appears before any key, at 700 x 700;
// keys reach it and draw; a right drag moves the aim point and a left drag
// turns the eye, as on X11, each seen in the frame the next key draws, and
// neither draws by itself; sway's close ends it with status 0 after the second
// load. On an output scaled by 2, as a HiDPI screen is, the window is still
// 700 x 700 and the pictures are the same once brought back to logical pixels.
// GLUT still opens Xwayland's X display, as it would on a user's desktop.
#include "BuildPaths.h"
#include "CameraProjection.h"
#include "ChildProcess.h"
#include "Deadlines.h"
#include "FileBytes.h"
#include "Polling.h"
#include "ScenePictures.h"
#include "ScratchFolder.h"
#include "SwayDesktop.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"
#include "VirtualKeyboard.h"
#include "VirtualPointer.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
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
constexpr auto kExitTimeout = 15s;
constexpr auto kPollInterval = 50ms; // a capture takes a few milliseconds
const CameraProjection kStart = CameraProjection::atStart();

// A run of the viewer on a sway output of this scale.
class WaylandRun : public ::testing::Test {
protected:
    explicit WaylandRun(int scale) : mDesktop(scale) {}

    void SetUp() override {
        mFolder.copyIn(ViewerSession::modelSource(), ViewerFacts::kModelPath);
        ChildProcess::Launch launch;
        launch.program = BuildPaths::viewer();
        launch.arguments = {BuildPaths::viewer()};
        std::vector<std::string> entries = mDesktop.clientEnvironment();
        entries.emplace_back("SDL_VIDEODRIVER=wayland");
        launch.environment = ChildProcess::environmentFor(entries);
        launch.workingDirectory = mFolder.path().string();
        launch.stdoutPath = mFolder.file("stdout.txt");
        launch.stderrPath = mFolder.file("stderr.txt");
        mViewer = std::make_unique<ChildProcess>(launch);
    }
    void TearDown() override {
        if (HasFailure()) {
            mFolder.keep();
            mDesktop.keepFiles();
            std::cerr << "the viewer's output and pictures are kept in " << mFolder.path().string()
                      << "\n";
        }
    }

    std::string standardOutput() const { return readFileBytes(mFolder.file("stdout.txt")); }
    // Taps the key and waits until the viewer has echoed it: the output is then `expected`.
    bool echoes(unsigned int key, const std::string& expected) {
        mKeyboard.tap(key);
        return waitUntil([&] { return standardOutput() == expected; }, kDrawTimeout);
    }
    // The window's picture once `accept` holds for it, or the last one seen.
    Image pictureOnceItShows(const SwayDesktop::Rectangle& window,
                             const std::function<bool(const Image&)>& accept) {
        Image picture;
        waitUntil(
            [&] {
                picture = mDesktop.capture(window);
                return !picture.empty() && accept(picture);
            },
            kDrawTimeout, kPollInterval);
        return picture;
    }
    // Waits for the window in sway's tree and for the first load's report.
    std::optional<SwayDesktop::Rectangle> appearedWindow() {
        std::optional<SwayDesktop::Rectangle> window;
        waitUntil(
            [&] {
                window = mDesktop.windowRectangle(ViewerFacts::kTitle);
                return window.has_value() || mViewer->hasExited();
            },
            kAppearTimeout);
        if (window.has_value() &&
            !waitUntil([&] { return standardOutput() == kLoadedLine; }, kAppearTimeout)) {
            ADD_FAILURE() << "no load report: " << standardOutput();
        }
        return window;
    }
    // Presses `button` at `from` in the window, moves to `to` in one motion,
    // and lets go: the motions SDL gets are the press point's and `to`'s.
    void drag(const SwayDesktop::Rectangle& window, std::uint32_t button,
              ViewerSession::PointerAt from, ViewerSession::PointerAt to) {
        const auto moveTo = [&](ViewerSession::PointerAt at) {
            mPointer.moveTo(window.x + at.x, window.y + at.y, SwayDesktop::kOutputWidth,
                            SwayDesktop::kOutputHeight);
        };
        moveTo(from);
        mPointer.press(button);
        moveTo(to);
        mPointer.release(button);
    }
    // `p` draws the solar system: the picture once it shows it through
    // `camera` after `framesDrawn` frames, or the last one seen.
    Image solarSystemAfterP(const SwayDesktop::Rectangle& window, const std::string& output,
                            const CameraProjection& camera, int framesDrawn) {
        if (!echoes(KEY_P, output)) {
            ADD_FAILURE() << "no echo of p: " << standardOutput();
        }
        return pictureOnceItShows(window, [&](const Image& picture) {
            return bool(ScenePictures::showsSolarSystem(picture, camera, framesDrawn));
        });
    }
    bool closesWithStatusZero() {
        // As the user's close button would: sway asks the window to close.
        if (!mDesktop.swaymsg({std::string("[title=\"") + ViewerFacts::kTitle + "\"] kill"})) {
            return false;
        }
        const std::optional<int> status = mViewer->waitForExit(scaledDeadline(kExitTimeout));
        return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    SwayDesktop mDesktop;
    // Before the viewer starts: SDL takes the seat's keyboard and pointer when
    // it starts, and a device that comes later may lose its first events to
    // the race between the seat's news of it and the event.
    VirtualKeyboard mKeyboard{mDesktop.socketPath()};
    VirtualPointer mPointer{mDesktop.socketPath()};
    ScratchFolder mFolder{"viewer-wayland-run"};
    std::unique_ptr<ChildProcess> mViewer;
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
    ASSERT_TRUE(echoes(KEY_P, kLoadedLine + keyEcho("P"))) << standardOutput();
    const Image solarSystem = pictureOnceItShows(*window, [&](const Image& picture) {
        return bool(ScenePictures::showsSolarSystem(picture, camera, 1));
    });
    solarSystem.savePpm(mFolder.file("solar-system.ppm"));
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, camera, 1));

    ASSERT_TRUE(echoes(KEY_T, kLoadedLine + keyEcho("P") + keyEcho("T"))) << standardOutput();
    const Image teapot = pictureOnceItShows(*window, [&](const Image& picture) {
        return bool(ScenePictures::showsTeapot(picture, camera));
    });
    teapot.savePpm(mFolder.file("teapot.ppm"));
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, camera));

    EXPECT_TRUE(closesWithStatusZero()) << "after sway closed its window";
    EXPECT_EQ(standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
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
    const Image before = solarSystemAfterP(*window, kLoadedLine + keyEcho("P"), kStart, 1);
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));

    drag(*window, BTN_RIGHT, kPressAt, {kPressAt.x + 5, kPressAt.y + 3});
    // Whatever the drag's events printed has reached the file by the time p's echo has.
    const Image after = solarSystemAfterP(*window, kLoadedLine + keyEcho("P") + keyEcho("P"),
                                          kStart.withTarget({5.0, 0.0, 3.0}), 2);
    before.savePpm(mFolder.file("before.ppm"));
    after.savePpm(mFolder.file("after.ppm"));
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, kStart.withTarget({5.0, 0.0, 3.0}), 2));
    EXPECT_TRUE(closesWithStatusZero());
    EXPECT_EQ(standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("P") + kLoadedLine)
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
    const Image before = solarSystemAfterP(*window, kLoadedLine + keyEcho("P"), kStart, 1);
    ASSERT_TRUE(ScenePictures::showsSolarSystem(before, kStart, 1));

    drag(*window, BTN_LEFT, kPressAt, {kPressAt.x + 270, kPressAt.y});
    const Image after =
        solarSystemAfterP(*window, kLoadedLine + keyEcho("P") + keyEcho("P"), turned, 2);
    before.savePpm(mFolder.file("before.ppm"));
    after.savePpm(mFolder.file("after.ppm"));
    EXPECT_TRUE(ScenePictures::showsSolarSystem(after, turned, 2));
    EXPECT_TRUE(closesWithStatusZero());
    EXPECT_EQ(standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("P") + kLoadedLine)
        << "the drag printed something";
}

// At scale 2 the window is 700 x 700 logical pixels in sway's tree, and p
// then t draw the pictures they draw at scale 1, once grim's picture of the
// output's physical pixels is brought back to logical ones.
TEST_F(NativeWaylandScaledByTwo, WindowIsLogicalSizeAndPicturesAreTheSame) {
    const std::optional<SwayDesktop::Rectangle> window = appearedWindow();
    ASSERT_TRUE(window.has_value()) << "the window never appeared";
    EXPECT_EQ(window->width, ViewerFacts::kWindowWidth);
    EXPECT_EQ(window->height, ViewerFacts::kWindowHeight);

    const Image solarSystem = solarSystemAfterP(*window, kLoadedLine + keyEcho("P"), kStart, 1);
    solarSystem.savePpm(mFolder.file("solar-system.ppm"));
    EXPECT_EQ(solarSystem.width(), ViewerFacts::kWindowWidth);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, kStart, 1));
    ASSERT_TRUE(echoes(KEY_T, kLoadedLine + keyEcho("P") + keyEcho("T"))) << standardOutput();
    const Image teapot = pictureOnceItShows(*window, [&](const Image& picture) {
        return bool(ScenePictures::showsTeapot(picture, kStart));
    });
    teapot.savePpm(mFolder.file("teapot.ppm"));
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, kStart));
    EXPECT_TRUE(closesWithStatusZero());
}

} // namespace
