// The viewer's life as a process: what it says at start-up, how it ends, and
// how it copes without its model file or without a display.
#include "CameraProjection.h"
#include "ChildProcess.h"
#include "ScenePictures.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const std::string kLoaded = "Scene uploaded successfully";
const std::string kLoadError = "erreur : ";

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(StartUp, ReportsTheLoadedModelAndDrawsNothingBeforeABoundKey) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    // The load report is flushed at once: it is there while the viewer runs.
    const std::vector<std::string> early = session.outputLines();
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(early.front(), kLoaded);

    // Refresh events, unbound keys and Shift alone never draw.
    session.tapKey(XK_q);
    session.tapKey(XK_Shift_L);
    const Screenshot undrawn = session.settledCapture();
    session.record(undrawn, "before-bound-key");
    EXPECT_FALSE(ScenePictures::isDrawnFrame(undrawn));

    const Screenshot drawn = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(drawn, CameraProjection::atStart(), 1));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    const std::vector<std::string> expected = {kLoaded, "La touche Q a été enfoncée",
                                               "La touche Left Shift a été enfoncée",
                                               "La touche P a été enfoncée", kLoaded};
    EXPECT_EQ(session.outputLines(), expected);
}

struct EchoedKey {
    XClient::KeySym key;
    bool shift;
    std::vector<std::string> names; // SDL's, one per key-down, Shift's own first
};

// Every key-down is echoed with SDL's name for it, bound or not, in order.
TEST(KeyEcho, EveryKeyDownIsEchoedWithItsSdlName) {
    const std::vector<EchoedKey> keys = {
        {XK_q, false, {"Q"}},           {XK_x, true, {"Left Shift", "X"}},
        {XK_Up, false, {"Up"}},         {XK_Right, false, {"Right"}},
        {XK_space, false, {"Space"}},   {XK_Return, false, {"Return"}},
        {XK_1, false, {"1"}},           {XK_F5, false, {"F5"}},
        {XK_Escape, false, {"Escape"}}, {XK_t, false, {"T"}},
    };
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    std::vector<std::string> expected = {kLoaded};
    for (const EchoedKey& key : keys) {
        session.tapKey(key.key, key.shift);
        for (const std::string& name : key.names) {
            expected.push_back("La touche " + name + " a été enfoncée");
        }
    }
    expected.push_back(kLoaded);
    ASSERT_TRUE(session.sync());
    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.outputLines(), expected);
}

enum class CloseBy { kDeleteWindow, kTerminate, kInterrupt };

class Closing : public ::testing::TestWithParam<CloseBy> {};

// However the user ends it, the viewer tears down normally: the second scene
// model is built (a second load report) and the status is 0.
TEST_P(Closing, EndsWithStatusZeroAfterTheSecondLoadReport) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_t);
    switch (GetParam()) {
    case CloseBy::kDeleteWindow:
        session.requestClose();
        break;
    case CloseBy::kTerminate:
        session.signal(SIGTERM);
        break;
    case CloseBy::kInterrupt:
        session.signal(SIGINT);
        break;
    }
    ASSERT_TRUE(session.endedWithStatusZero());
    const std::vector<std::string> expected = {kLoaded, "La touche T a été enfoncée", kLoaded};
    EXPECT_EQ(session.outputLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing,
                         ::testing::Values(CloseBy::kDeleteWindow, CloseBy::kTerminate,
                                           CloseBy::kInterrupt),
                         [](const ::testing::TestParamInfo<CloseBy>& info) {
                             switch (info.param) {
                             case CloseBy::kDeleteWindow:
                                 return std::string("WmDeleteWindow");
                             case CloseBy::kTerminate:
                                 return std::string("Sigterm");
                             case CloseBy::kInterrupt:
                                 return std::string("Sigint");
                             }
                             return std::string("Unknown");
                         });

TEST(MissingModel, ReportsBothFailedLoadsAndStillDrawsTheOtherScenes) {
    ViewerSession::Options options;
    options.withModel = false;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive());

    const Screenshot solarSystem = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1));
    const Screenshot teapot = session.drawWith(XK_t);
    EXPECT_TRUE(ScenePictures::showsTeapot(teapot, CameraProjection::atStart()));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    const std::vector<std::string> lines = session.outputLines();
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& report : {lines.front(), lines.back()}) {
        EXPECT_TRUE(startsWith(report, kLoadError)) << report;
        EXPECT_GT(report.size(), kLoadError.size()) << "no importer text in: " << report;
    }
    EXPECT_EQ(lines[1], "La touche P a été enfoncée");
    EXPECT_EQ(lines[2], "La touche T a été enfoncée");
}

struct StartFailure {
    const char* name;
    ViewerSession::DisplaySetting display;
    std::vector<std::string> environment;
    const char* reportedAs; // what standard error must say
};

void PrintTo(const StartFailure& failure, std::ostream* out) {
    *out << failure.name;
}

// Without a display SDL would fall back to an invisible driver and the viewer
// would spin for ever with no window anyone can see or close; a video subsystem
// that cannot start is reported with SDL's own reason.
const StartFailure kStartFailures[] = {
    {"DisplayUnset", ViewerSession::DisplaySetting::kUnset, {}, "display"},
    {"DisplayEmpty", ViewerSession::DisplaySetting::kEmpty, {}, "display"},
    {"VideoCannotStart",
     ViewerSession::DisplaySetting::kOwnServer,
     {"SDL_VIDEODRIVER=no-such-driver"},
     "SDL_Init: "},
};

class StartFailures : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartFailures, EndPromptlyWithAnErrorStatusAndMessage) {
    const StartFailure& failure = GetParam();
    ViewerSession::Options options;
    options.display = failure.display;
    options.environment = failure.environment;
    ViewerSession session(options);
    const std::optional<int> status = session.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value()) << "still running after 5 s";
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string error = session.standardError();
    EXPECT_NE(error.find(failure.reportedAs), std::string::npos) << "standard error: " << error;
    // It stops before any scene model, so before any load.
    EXPECT_EQ(session.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, StartFailures, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailure>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
