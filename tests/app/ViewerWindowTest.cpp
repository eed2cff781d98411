// The viewer's window as the X server sees it: title, size, and what a resize
// or a command line does to it.
#include "CameraProjection.h"
#include "CaseTable.h"
#include "ScenePictures.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ViewerFacts::kTitle;
using ViewerFacts::kWindowHeight;
using ViewerFacts::kWindowWidth;

TEST(ViewerWindow, OpensOneResizable700By700WindowWithItsTitle) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    XClient& x = session.x();
    EXPECT_EQ(x.wmName(session.window()), kTitle);
    EXPECT_EQ(x.netWmName(session.window()), kTitle);
    EXPECT_EQ(x.size(session.window()).width, kWindowWidth);
    EXPECT_EQ(x.size(session.window()).height, kWindowHeight);
    EXPECT_TRUE(x.isResizable(session.window()));
    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

// A window among others asks no compositor to stop compositing for it: KWin
// turns off the effects of the whole desktop for a window that carries
// _NET_WM_BYPASS_COMPOSITOR=1, as SDL's windows do unless told otherwise.
TEST(ViewerWindow, AsksNoCompositorToStopCompositing) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    const std::optional<long> bypass =
        session.x().cardinalProperty(session.window(), "_NET_WM_BYPASS_COMPOSITOR");
    EXPECT_TRUE(!bypass.has_value() || *bypass != 1) << "_NET_WM_BYPASS_COMPOSITOR = " << *bypass;
    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

struct Arguments : NamedCase {
    std::vector<std::string> arguments; // after the program's name
};

const Arguments kCommandLines[] = {
    {{"GeometryAndAWord"}, {"-geometry", "100x100", "foo"}},
    {{"SizeAndTitle"}, {"320", "200", "Autre titre"}},
    // -geometry's value is GLUT's, even when it starts with '-' (the lower
    // right corner): no unknown option.
    {{"IconicAndAGeometryFromTheCorner"}, {"-iconic", "-geometry", "-0-0"}},
};

// GLUT's options, and words that are no option, go to GLUT alone: whatever
// they say, the window and the pictures are the usual ones. (Any other
// option ends the viewer before its window: ViewerLifecycleTest.)
class CommandLine : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLine, ChangesNeitherTheWindowNorWhatItShows) {
    ViewerSession::Options options;
    options.run.arguments = GetParam().arguments;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_EQ(session.x().wmName(session.window()), kTitle);
    EXPECT_EQ(session.x().size(session.window()).width, kWindowWidth);
    EXPECT_EQ(session.x().size(session.window()).height, kWindowHeight);

    const Image solarSystem = session.drawWith(XK_p);
    session.record(solarSystem, "solar-system");
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1));

    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(kCommandLines), CaseName());

struct NewSize : NamedCase {
    int width, height;
};

const NewSize kNewSizes[] = {
    {{"900x500"}, 900, 500},
    {{"600x400"}, 600, 400},
    {{"960x800"}, 960, 800},
};

class Resize : public ::testing::TestWithParam<NewSize> {};

// The viewport and projection follow the window: the next frames fill the
// new size, centred on it, with the new aspect ratio.
TEST_P(Resize, NextFramesFillTheNewSize) {
    const NewSize& size = GetParam();
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_p); // the first frame

    session.x().resize(session.window(), size.width, size.height);
    ASSERT_EQ(session.x().size(session.window()).width, size.width);
    ASSERT_EQ(session.x().size(session.window()).height, size.height);
    const ResizedFrame frame = drawSolarSystemAtNewSize(session, size.width, size.height, 1);
    EXPECT_EQ(frame.picture.width(), size.width);
    EXPECT_EQ(frame.picture.height(), size.height);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(frame.picture, frame.camera, frame.framesDrawn));

    session.requestClose();
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize, ::testing::ValuesIn(kNewSizes), CaseName());

} // namespace
