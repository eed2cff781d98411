// The viewer's window as the X server sees it: title, size, and what a resize
// or a command line does to it.
#include "CameraProjection.h"
#include "ChildProcess.h"
#include "ScenePictures.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(ViewerWindow, OpensOneResizable700By700WindowWithItsTitle) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    XClient& x = session.x();
    EXPECT_EQ(x.wmName(session.window()), "Mon Application SDL/OpenGL");
    EXPECT_EQ(x.netWmName(session.window()), "Mon Application SDL/OpenGL");
    EXPECT_EQ(x.size(session.window()).width, 700);
    EXPECT_EQ(x.size(session.window()).height, 700);
    EXPECT_TRUE(x.isResizable(session.window()));
    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

// The command line goes to GLUT alone: whatever it says, the window and the
// pictures are the usual ones.
class CommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CommandLine, ChangesNeitherTheWindowNorWhatItShows) {
    ViewerSession::Options options;
    options.arguments = GetParam();
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_EQ(session.x().wmName(session.window()), "Mon Application SDL/OpenGL");
    EXPECT_EQ(session.x().size(session.window()).width, 700);
    EXPECT_EQ(session.x().size(session.window()).height, 700);

    const Screenshot solarSystem = session.drawWith(XK_p);
    session.record(solarSystem, "solar-system");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1));

    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::Values(std::vector<std::string>{"-geometry", "100x100", "foo"},
                                           std::vector<std::string>{"320", "200", "Autre titre"},
                                           std::vector<std::string>{"--width=100", "--height=100",
                                                                    "-iconic"}));

struct NewSize {
    int width, height;

    friend void PrintTo(const NewSize& size, std::ostream* out) {
        *out << size.width << "x" << size.height;
    }
};

class Resize : public ::testing::TestWithParam<NewSize> {};

// The viewport and projection follow the window: the next frames fill the
// new size, centred on it, with the new aspect ratio.
TEST_P(Resize, NextFramesFillTheNewSize) {
    const NewSize size = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_p);

    session.x().resize(session.window(), size.width, size.height);
    ASSERT_EQ(session.x().size(session.window()).width, size.width);
    ASSERT_EQ(session.x().size(session.window()).height, size.height);
    // Software GL may give the first frame after a resize the old buffer size.
    session.tapKey(XK_p);
    session.settledCapture();
    session.tapKey(XK_p);
    const CameraProjection camera = CameraProjection::atStart(size.width, size.height);
    const Screenshot resized = session.waitForPicture([&](const Screenshot& picture) {
        return ScenePictures::showsSolarSystem(picture, camera, 3);
    });
    session.record(resized, "resized");
    EXPECT_EQ(resized.width(), size.width);
    EXPECT_EQ(resized.height(), size.height);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(resized, camera, 3));

    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(NewSize{900, 500}, NewSize{600, 400}, NewSize{960, 800}),
                         [](const ::testing::TestParamInfo<NewSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
