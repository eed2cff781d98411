// A console that is closed from the start or goes away while the viewer runs:
// the viewer goes on as with its output sent to /dev/null, draws on every
// bound key, and ends with status 0. A closed standard descriptor would
// otherwise be taken by the first socket a library opens (the session bus,
// the X server), and the console lines written into that connection; a
// closed pipe would end the viewer by SIGPIPE at its next line.
#include "CaseTable.h"
#include "ScenePictures.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// p, t, then p again: three frames, each judged by its picture. The third
// is the solar system's third frame, its small sphere moved on twice.
::testing::AssertionResult drawsThreeFramesOnKeys(ViewerSession& session) {
    const ::testing::AssertionResult both = drawsBothScenesOnKeys(session);
    if (!both) {
        return both;
    }
    const Image third = session.drawWith(XK_p);
    session.record(third, "third-frame");
    return ScenePictures::showsSolarSystem(third, CameraProjection::atStart(), 3);
}

// What Xlib says when bytes that are not X requests reach the server through
// its connection, or when the connection breaks.
::testing::AssertionResult noXConnectionError(const std::string& standardError) {
    for (const char* marker : {"X Error of failed request", "XIO:", "X connection to"}) {
        if (standardError.find(marker) != std::string::npos) {
            return ::testing::AssertionFailure() << "an X connection error:\n" << standardError;
        }
    }
    return ::testing::AssertionSuccess();
}

struct ClosedConsole : NamedCase {
    std::vector<int> closed;
    std::vector<std::string> environment; // extra, for the viewer
};

const ClosedConsole kClosedConsoles[] = {
    {{"StandardOutputClosed"}, {STDOUT_FILENO}, {}},
    {{"StandardErrorClosed"}, {STDERR_FILENO}, {}},
    // With no session bus, the first socket is the X connection itself.
    {{"AllThreeClosedWithoutSessionBus"},
     {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
     {"DBUS_SESSION_BUS_ADDRESS=disabled:"}},
};

class ClosedDescriptors : public ::testing::TestWithParam<ClosedConsole> {};

TEST_P(ClosedDescriptors, RunAsWithDevNullDrawOnKeysAndEndWithStatusZeroOnSigterm) {
    const ClosedConsole& console = GetParam();
    ViewerSession::Options options;
    options.closedDescriptors = console.closed;
    options.environment = console.environment;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";

    EXPECT_TRUE(drawsThreeFramesOnKeys(session));
    EXPECT_TRUE(session.isRunning());
    // Nothing of the console went into the X connection. Where standard error
    // is open, Xlib would have said so there.
    EXPECT_TRUE(noXConnectionError(session.standardError()));

    session.signal(SIGTERM);
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptors, ::testing::ValuesIn(kClosedConsoles),
                         CaseName());

// `viewer | head -n1`: the reader takes the first line and goes. The echoes
// of the keys that follow cannot be written, and are dropped.
TEST(ConsoleReaderGone, LeavesTheViewerDrawingAndEndingWithStatusZero) {
    ViewerSession::Options options;
    options.outputToPipe = true;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    const std::optional<std::string> first = session.readOutputLine(ViewerSession::kStartTimeout);
    ASSERT_TRUE(first.has_value()) << "no line on standard output";
    EXPECT_EQ(*first, ViewerFacts::kLoaded);
    session.closeOutputPipe();

    EXPECT_TRUE(drawsBothScenesOnKeys(session)) << "after the reader went";
    EXPECT_TRUE(session.isRunning());
    EXPECT_TRUE(session.closesWithStatusZero());
}

} // namespace
