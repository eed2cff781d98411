// The viewer on a desktop, as users run it: under openbox, a reparenting
// window manager, which frames its window and, asked the way a pager or a
// task bar asks, focuses, resizes and closes it. Every check runs on both of
// Mesa's software rasterizers.
#include "CameraProjection.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ScenePictures.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ViewerFacts::keyEcho;
using ViewerFacts::kTitle;
using ViewerFacts::kWindowHeight;
using ViewerFacts::kWindowWidth;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

// llvmpipe rasterizes on LP_NUM_THREADS threads of its own, named
// "llvmpipe-N"; softpipe rasterizes on the thread that draws. With their
// number fixed for both drivers, the threads tell which one the viewer got.
constexpr const char* kRasterizerThreadCount = "LP_NUM_THREADS=2";
constexpr const char* kRasterizerThreadName = "llvmpipe-";

struct Driver : NamedCase {
    const char* galliumDriver; // GALLIUM_DRIVER
    int rasterizerThreads;
};

const Driver kDrivers[] = {
    {{"Llvmpipe"}, "llvmpipe", 2},
    {{"Softpipe"}, "softpipe", 0},
};

class Desktop : public ::testing::TestWithParam<Driver> {
protected:
    static ViewerSession::Options onOpenbox() {
        ViewerSession::Options options;
        options.desktop.kind = ViewerSession::Desktop::kOpenbox;
        options.run.environment = {std::string("GALLIUM_DRIVER=") + GetParam().galliumDriver,
                                   kRasterizerThreadCount};
        return options;
    }
};

int threadsNamed(pid_t pid, const std::string& prefix) {
    int count = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        if (readFileBytes(task.path() / "comm").rfind(prefix, 0) == 0) {
            ++count;
        }
    }
    return count;
}

// The driver a row names is the one that draws, so that the other checks
// hold for each of them.
TEST_P(Desktop, DrawsWithTheChosenRasterizer) {
    ViewerSession session(onOpenbox());
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_p);
    EXPECT_EQ(threadsNamed(session.pid(), kRasterizerThreadName), GetParam().rasterizerThreads);
    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

TEST_P(Desktop, FramesTheWindowWithItsTitleAndA700By700ClientArea) {
    ViewerSession session(onOpenbox());
    ASSERT_TRUE(session.waitUntilMapped().has_value());
    XClient& x = session.x();
    const XClient::Window window = session.window();
    const XClient::Window frame = x.topLevelOf(window);
    EXPECT_NE(frame, window) << "the window was not reparented into a frame";
    const std::vector<XClient::Window> managed = x.managedWindows();
    EXPECT_TRUE(std::find(managed.begin(), managed.end(), window) != managed.end())
        << "the manager does not list the window among those it manages";
    EXPECT_EQ(x.wmName(window), kTitle);
    EXPECT_EQ(x.netWmName(window), kTitle);
    EXPECT_EQ(x.size(window).width, kWindowWidth);
    EXPECT_EQ(x.size(window).height, kWindowHeight);
    // The title bar lies in the frame, above the window.
    EXPECT_GT(x.size(frame).height, kWindowHeight);
    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

TEST_P(Desktop, KeysReachTheWindowOnceTheManagerFocusesIt) {
    ViewerSession session(onOpenbox());
    ASSERT_TRUE(session.waitUntilMapped().has_value());
    // Openbox gives a new window no focus of its own: the activation does.
    ASSERT_NE(session.x().focusedWindow(), session.window());
    ASSERT_TRUE(session.activateThroughManager()) << "the manager did not focus the window";
    ASSERT_TRUE(session.sync());

    EXPECT_TRUE(drawsBothScenesOnKeys(session));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
}

// The viewport and projection follow a size the manager gives: the next
// frames fill it, centred on it, and the clear colour reaches its edges.
TEST_P(Desktop, ResizedByTheManagerItsNextFramesFillTheNewSize) {
    constexpr int kLeft = 40; // of the frame, near the screen's top left corner
    constexpr int kTop = 30;
    constexpr int kWidth = 900; // wider and lower than at start
    constexpr int kHeight = 500;
    ViewerSession session(onOpenbox());
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_p); // the first frame

    session.x().askManagerToMoveResize(session.window(), kLeft, kTop, kWidth, kHeight);
    ASSERT_TRUE(session.waitForWindowSize(kWidth, kHeight))
        << "the manager left the window at " << session.x().size(session.window()).width << "x"
        << session.x().size(session.window()).height;
    const ResizedFrame frame = drawSolarSystemAtNewSize(session, kWidth, kHeight, 1);
    const Image& resized = frame.picture;
    ASSERT_EQ(resized.width(), kWidth);
    ASSERT_EQ(resized.height(), kHeight);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(resized, frame.camera, frame.framesDrawn));
    EXPECT_EQ(resized.whiteFraction({kWidth - 1, 0, kWidth, kHeight}), 1.0) << "right edge";
    EXPECT_EQ(resized.whiteFraction({0, kHeight - 1, kWidth, kHeight}), 1.0) << "bottom edge";

    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

// Closing through the manager is a user's close: the second scene model is
// built (a second load report) and the status is 0.
TEST_P(Desktop, ClosedByTheManagerEndsWithStatusZeroAfterTheSecondLoadReport) {
    ViewerSession session(onOpenbox());
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_t);
    session.x().askManagerToClose(session.window());
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("T") + kLoadedLine);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Desktop, ::testing::ValuesIn(kDrivers), CaseName());

} // namespace
