// The viewer on native Wayland (SDL's wayland video driver), under sway on
// wlroots' headless backend, typed at through a virtual keyboard: its window
// appears before any key, at 700 x 700; keys reach it and draw; sway's close
// ends it with status 0 after the second load. GLUT still opens Xwayland's
// X display, as it would on a user's desktop.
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

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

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

class NativeWayland : public ::testing::Test {
protected:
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

    SwayDesktop mDesktop;
    // Before the viewer starts: SDL takes the seat's keyboard when it starts,
    // and a keyboard that comes later may lose its first keys to the race
    // between the seat's news of it and the key.
    VirtualKeyboard mKeyboard{mDesktop.socketPath()};
    ScratchFolder mFolder{"viewer-wayland-run"};
    std::unique_ptr<ChildProcess> mViewer;
};

TEST_F(NativeWayland, WindowAppearsKeysDrawAndClosingEndsWithStatusZero) {
    std::optional<SwayDesktop::Rectangle> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = mDesktop.windowRectangle(ViewerFacts::kTitle);
            return window.has_value() || mViewer->hasExited();
        },
        kAppearTimeout));
    ASSERT_TRUE(window.has_value()) << "the window never appeared before a key was pressed";
    EXPECT_EQ(window->width, ViewerFacts::kWindowWidth);
    EXPECT_EQ(window->height, ViewerFacts::kWindowHeight);
    ASSERT_TRUE(waitUntil([&] { return standardOutput() == kLoadedLine; }, kAppearTimeout))
        << standardOutput();

    const CameraProjection camera = CameraProjection::atStart();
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

    // As the user's close button would: sway asks the window to close.
    ASSERT_TRUE(mDesktop.swaymsg({std::string("[title=\"") + ViewerFacts::kTitle + "\"] kill"}));
    const std::optional<int> status = mViewer->waitForExit(scaledDeadline(kExitTimeout));
    ASSERT_TRUE(status.has_value()) << "still running after sway closed its window";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ChildProcess::describe(*status);
    EXPECT_EQ(standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
}

} // namespace
