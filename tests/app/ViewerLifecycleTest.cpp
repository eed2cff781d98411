// The viewer's life as a process: what it says at start-up, how it ends, how
// it copes without its model file or without a display, how a request ends
// it while its start is stuck, how it answers --help and --version without
// starting, failing when the answer is lost, and how it refuses an unknown
// option.
#include "CameraProjection.h"
#include "CaseTable.h"
#include "ChildProcess.h"
#include "Deadlines.h"
#include "Polling.h"
#include "ProcessStatus.h"
#include "ScenePictures.h"
#include "ScratchFolder.h"
#include "SessionChecks.h"
#include "StoppedServer.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A start that cannot go on ends at once, before any window; this bound only
// tells such an end from a viewer that hangs. (Scaled by the session's wait.)
constexpr auto kFailedStartTimeout = std::chrono::seconds(5);
// How long a line may take through the pipe once the viewer has handled its key.
constexpr auto kPipeTimeout = std::chrono::seconds(5);

using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

TEST(StartUp, ReportsTheLoadedModelAndDrawsNothingBeforeABoundKey) {
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    // The load report is flushed at once: it is there while the viewer runs.
    EXPECT_EQ(session.standardOutput(), kLoadedLine);

    // Refresh events, unbound keys and Shift alone never draw.
    session.tapKey(XK_q);
    session.tapKey(XK_Shift_L);
    const Image undrawn = session.settledCapture();
    session.record(undrawn, "before-bound-key");
    EXPECT_FALSE(ScenePictures::isDrawnFrame(undrawn));

    const Image drawn = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(drawn, CameraProjection::atStart(), 1));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.standardOutput(),
              kLoadedLine + keyEcho("Q") + keyEcho("Left Shift") + keyEcho("P") + kLoadedLine);
}

// What has come through the pipe `reader` within `timeout`, read until it
// holds `wanted` or the time is up.
std::string readFromPipeUntil(int reader, const std::string& wanted,
                              std::chrono::milliseconds timeout) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + scaledDeadline(timeout);
    while (received.find(wanted) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd ready{reader, POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            char bytes[256];
            const ssize_t count = read(reader, bytes, sizeof bytes);
            if (count > 0) {
                received.append(bytes, static_cast<std::size_t>(count));
            }
        }
    }
    return received;
}

// Started from a menu, the viewer's standard output is a pipe to the journal.
// Each line must leave as it is printed: held in a full buffer, the key
// echoes would come out only at exit, or never if the viewer is killed.
TEST(StartUp, EchoesEachKeyThroughAPipeWhileItRuns) {
    int reader = -1;
    ViewerSession::Options options;
    options.run.prepareFolder = [&reader](const ScratchFolder& folder) {
        // The viewer's standard output becomes this pipe; the read end is
        // open first, so the viewer's open of the write end does not wait.
        const std::string pipe = folder.file("stdout.txt");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    };
    ViewerSession session(options);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(session.waitUntilInteractive());
    session.tapKey(XK_x);
    ASSERT_TRUE(session.sync());

    const std::string echoed = kLoadedLine + keyEcho("X");
    EXPECT_EQ(readFromPipeUntil(reader, echoed, kPipeTimeout), echoed);
    ASSERT_TRUE(session.closesWithStatusZero());
    close(reader);
}

struct EchoedKey {
    XClient::KeySym key;
    bool shift;
    std::vector<const char*> names; // SDL's, one per key-down, Shift's own first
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
    std::string expected = kLoadedLine;
    for (const EchoedKey& key : keys) {
        session.tapKey(key.key, key.shift);
        for (const char* name : key.names) {
            expected += keyEcho(name);
        }
    }
    expected += kLoadedLine;
    ASSERT_TRUE(session.sync());
    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.standardOutput(), expected);
}

// How the viewer is started: by the session itself, unless a case says otherwise.
using StartOptions = ViewerSession::Options (*)();

ViewerSession::Options startedAlone() {
    return {};
}

// A parent's signal mask outlives exec: a program that blocks SIGTERM for
// itself and then execs the viewer hands it down blocked.
template <int signalNumber> ViewerSession::Options startedWithBlocked() {
    ViewerSession::Options options;
    options.run.blockedSignals = {signalNumber};
    return options;
}

// Under coreutils' timeout, in the process group timeout makes and leads.
// Whether its time runs out or it is interrupted, timeout signals the viewer
// and then its whole group, the viewer in it: one request, delivered twice
// within microseconds. The hour is never reached: the case cuts it short.
ViewerSession::Options startedUnderTimeout() {
    ViewerSession::Options options;
    options.run.launcher = {"timeout", "1h"};
    return options;
}

// With --preserve-status, timeout ends with the viewer's status even when
// its time ran out.
ViewerSession::Options startedUnderTimeoutPreservingStatus() {
    ViewerSession::Options options;
    options.run.launcher = {"timeout", "--preserve-status", "1h"};
    return options;
}

struct CloseBy : NamedCase {
    void (*close)(ViewerSession&);
    StartOptions start = startedAlone;
};

const CloseBy kClosings[] = {
    {{"WmDeleteWindow"}, [](ViewerSession& session) { session.requestClose(); }},
    {{"Sigterm"}, [](ViewerSession& session) { session.signal(SIGTERM); }},
    {{"Sigint"}, [](ViewerSession& session) { session.signal(SIGINT); }},
    {{"SigtermBlockedByTheParent"},
     [](ViewerSession& session) { session.signal(SIGTERM); },
     startedWithBlocked<SIGTERM>},
    {{"SigintBlockedByTheParent"},
     [](ViewerSession& session) { session.signal(SIGINT); },
     startedWithBlocked<SIGINT>},
    // SIGALRM is timeout's own end of time: it then sends its SIGTERM.
    {{"TimeoutRunsOut"},
     [](ViewerSession& session) { session.signal(SIGALRM); },
     startedUnderTimeoutPreservingStatus},
    // Ctrl+C on the terminal timeout runs on: SIGINT to every process of the
    // group, and timeout passes its own on to the viewer and the group again.
    {{"CtrlCOnTimeout"},
     [](ViewerSession& session) { ::kill(-session.pid(), SIGINT); },
     startedUnderTimeout},
};

class Closing : public ::testing::TestWithParam<CloseBy> {};

// However the user ends it, the viewer tears down normally: the second scene
// model is built (a second load report) and the status is 0.
TEST_P(Closing, EndsWithStatusZeroAfterTheSecondLoadReport) {
    ViewerSession session(GetParam().start());
    ASSERT_TRUE(session.waitUntilInteractive());
    session.drawWith(XK_t);
    GetParam().close(session);
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("T") + kLoadedLine);
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::ValuesIn(kClosings), CaseName());

TEST(MissingModel, ReportsBothFailedLoadsAndStillDrawsTheOtherScenes) {
    ViewerSession::Options options;
    options.run.withModel = false;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive());

    EXPECT_TRUE(drawsBothScenesOnKeys(session));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    // Between the two reports, the echoes of the two keys, byte for byte.
    EXPECT_TRUE(reportsBothLoadsAround(session, Loads::kFailed, keyEcho("P") + keyEcho("T")));
}

struct StartFailure : NamedCase {
    ViewerSession::DisplaySetting display;
    std::vector<std::string> environment;
    const char* reportedAs; // what standard error must say
};

// Without a display SDL 2 would fall back to an invisible driver, and the
// viewer spin for ever with no window anyone can see or close; SDL 3 fails to
// start its video with no more than "No available video device". Either way
// the viewer's one line names the display that is missing; a video subsystem
// that cannot start for another reason is reported with SDL's own. Each
// `reportedAs` is the viewer's own line: no library's line may stand in for
// it (libwayland's "error: XDG_RUNTIME_DIR is invalid..." must not come at
// all when no Wayland display is named; Xlib's "Authorization required..."
// may precede the line when no descriptor is left to read the cookie by).
const StartFailure kStartFailures[] = {
    {{"DisplayUnset"},
     ViewerSession::DisplaySetting::kUnset,
     {},
     "no display to show the window on: DISPLAY is not set\n"},
    {{"DisplayEmpty"},
     ViewerSession::DisplaySetting::kEmpty,
     {},
     "no display to show the window on: DISPLAY is not set\n"},
    // A display number that no X server of this machine serves.
    {{"DisplayNotAnswering"},
     ViewerSession::DisplaySetting::kUnset,
     {"DISPLAY=:65000"},
     "no display to show the window on: SDL could not open DISPLAY ':65000'\n"},
    // A Wayland display named, at a path where no compositor listens.
    {{"WaylandDisplayNotAnswering"},
     ViewerSession::DisplaySetting::kUnset,
     {"WAYLAND_DISPLAY=/nonexistent/wayland-0"},
     "no display to show the window on: DISPLAY is not set, and SDL could not connect to "
     "WAYLAND_DISPLAY '/nonexistent/wayland-0'\n"},
    {{"VideoCannotStart"},
     ViewerSession::DisplaySetting::kOwnServer,
     {"SDL_VIDEODRIVER=no-such-driver"},
     "SDL_Init: "},
    // Asked for on purpose, an invisible driver is named with what asked for it.
    {{"OffscreenDriverAsked"},
     ViewerSession::DisplaySetting::kOwnServer,
     {"SDL_VIDEODRIVER=offscreen"},
     "no display to show the window on: SDL_VIDEODRIVER is 'offscreen', so SDL chose its "
     "'offscreen' video driver, which shows nothing\n"},
    {{"DummyDriverAsked"},
     ViewerSession::DisplaySetting::kOwnServer,
     {"SDL_VIDEODRIVER=dummy"},
     "no display to show the window on: SDL_VIDEODRIVER is 'dummy', so SDL chose its 'dummy' "
     "video driver, which shows nothing\n"},
};

// Waits for a start that must fail: the status it exited with, or nothing,
// with the failure said, when it is still running or did not exit by itself.
std::optional<int> exitStatusOfFailedStart(ViewerSession& session) {
    const std::optional<int> status = session.waitForExit(kFailedStartTimeout);
    if (!status.has_value()) {
        ADD_FAILURE() << "still running after " << scaledDeadline(kFailedStartTimeout).count()
                      << " ms";
        return std::nullopt;
    }
    if (!WIFEXITED(*status)) {
        ADD_FAILURE() << ChildProcess::describe(*status);
        return std::nullopt;
    }
    return WEXITSTATUS(*status);
}

class StartFailures : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartFailures, EndPromptlyWithAnErrorStatusAndMessage) {
    const StartFailure& failure = GetParam();
    ViewerSession::Options options;
    options.desktop.display = failure.display;
    options.run.environment = failure.environment;
    ViewerSession session(options);
    const std::optional<int> exitStatus = exitStatusOfFailedStart(session);
    ASSERT_TRUE(exitStatus.has_value());
    EXPECT_NE(*exitStatus, 0);
    const std::string error = session.standardError();
    EXPECT_NE(error.find(failure.reportedAs), std::string::npos) << "standard error: " << error;
    EXPECT_EQ(error.find("XDG_RUNTIME_DIR"), std::string::npos) << "standard error: " << error;
    // It stops before any scene model, so before any load.
    EXPECT_EQ(session.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, StartFailures, ::testing::ValuesIn(kStartFailures), CaseName());

// A display that takes the connection and never answers holds the viewer in
// SDL_Init for ever, as a compositor that never configures the window holds
// it in SDL_CreateWindow. The event loop that would act on a request never
// starts, so a request must end the viewer on its own, killed by its signal,
// once the start-up deadline has passed; nothing was loaded, so nothing was
// printed. Each case waits the whole deadline.
struct RequestWhileStuck : NamedCase {
    int signalNumber;
};

const RequestWhileStuck kRequestsWhileStuck[] = {{{"Sigterm"}, SIGTERM}, {{"Sigint"}, SIGINT}};

// How long past the deadline the viewer may take to end: only the handler's
// few calls.
constexpr auto kPastTheStartDeadline = std::chrono::seconds(5);

class RequestWhileTheStartIsStuck : public ::testing::TestWithParam<RequestWhileStuck> {};

TEST_P(RequestWhileTheStartIsStuck, EndsTheViewerKilledByItsSignalAfterTheStartDeadline) {
    const int signalNumber = GetParam().signalNumber;
    ScratchFolder scratch("viewer-stuck-start");
    XvfbServer server(scratch.file("xvfb.log"), scratch.file("xauthority"));
    const StoppedServer stopped(server);
    ViewerSession::Options options;
    options.desktop.display = ViewerSession::DisplaySetting::kUnset;
    options.run.environment = server.display().environment();
    ViewerSession session(options);
    // Sent before the viewer takes the signal over, it would end it at once
    // by the default action, deadline or not.
    ASSERT_TRUE(
        waitUntil([&] { return statusMaskHasSignal(session.pid(), "SigCgt", signalNumber); },
                  kFailedStartTimeout))
        << "the viewer never installed its handler";

    session.signal(signalNumber);
    // The whole wait scales, the viewer's own deadline with it: only a
    // failing run waits longer in a slow build.
    const std::optional<int> status =
        session.waitForExit(ViewerFacts::kStartDeadline + kPastTheStartDeadline);
    ASSERT_TRUE(status.has_value())
        << "still running "
        << scaledDeadline(ViewerFacts::kStartDeadline + kPastTheStartDeadline).count()
        << " ms after the request";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signalNumber)
        << ChildProcess::describe(*status) << "\n"
        << session.standardError();
    EXPECT_EQ(session.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, RequestWhileTheStartIsStuck,
                         ::testing::ValuesIn(kRequestsWhileStuck), CaseName());

// ---------------------------------------------------------------------------
// The two questions an installed program answers without starting: no
// display is needed, nothing but the answer is printed, and the status is 0.

// The usage as --help must print it, byte for byte.
constexpr const char kUsage[] =
    "Usage: viewer [--help | --version | GLUT X options]\n"
    "Shows a wire-frame solar system or teapot, black on white, in a 700 x 700 window.\n"
    "\n"
    "Keys:\n"
    "  x, y, z       move the eye 100 units towards -x, -y, -z (Shift: +x, +y, +z)\n"
    "  Up, Down      move the eye 100 units up, down\n"
    "  Left, Right   move the aim point 5 units down, up\n"
    "  e, r          move the eye away, back\n"
    "  a             narrow the view (Shift: widen it)\n"
    "  p, t          show the solar system, the teapot\n"
    "Mouse:\n"
    "  right drag    moves the aim point\n"
    "  left drag     turns the eye about the scene\n"
    "\n"
    "Options:\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "  GLUT's X options, handed to glutInit: -display DISPLAY, -geometry WxH+X+Y,\n"
    "  -iconic, -direct, -indirect, -gldebug, -sync\n"
    "  Any other argument that starts with '-' is refused, with status 2.\n"
    "\n"
    "The model is read from ./fichiers3DS/greek_sculpture.3ds, else from the copy\n"
    "installed beside the program. See viewer(1).\n";

// An answer ends the program at once; this bound only tells that from a hang.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);

struct Question : NamedCase {
    std::vector<std::string> arguments;
    const char* answer; // all of standard output
};

const Question kQuestions[] = {
    {{"Help"}, {"--help"}, kUsage},
    {{"Version"}, {"--version"}, ViewerFacts::kVersionLine},
    // Among GLUT's options, the question is still answered, and GLUT never starts.
    {{"VersionAmongGlutOptions"}, {"-iconic", "--version", "-sync"}, ViewerFacts::kVersionLine},
};

class AnsweredWithoutStarting : public ::testing::TestWithParam<Question> {};

TEST_P(AnsweredWithoutStarting, PrintTheAnswerAloneWithoutADisplayAndEndWithStatusZero) {
    ViewerSession::Options options;
    options.desktop.display = ViewerSession::DisplaySetting::kUnset;
    options.run.arguments = GetParam().arguments;
    ViewerSession session(options);
    const std::optional<int> status = session.waitForExit(kAnswerTimeout);
    ASSERT_TRUE(status.has_value())
        << "still running after " << scaledDeadline(kAnswerTimeout).count() << " ms";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ChildProcess::describe(*status);
    EXPECT_EQ(session.standardOutput(), GetParam().answer);
    EXPECT_EQ(session.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, AnsweredWithoutStarting, ::testing::ValuesIn(kQuestions),
                         CaseName());

// An answer that does not reach its reader is a failure, said on standard
// error as GNU programs say it: written to a full disk, or to a standard
// output closed at start. The viewer puts a closed one on /dev/null, where
// the answer would seem to go well.
struct LostAnswer : NamedCase {
    std::vector<std::string> arguments;
    const char* outputFile; // standard output; nullptr: closed at start (`>&-`)
    const char* reported;   // all of standard error
};

constexpr const char* kDiskFull = "viewer: write error: No space left on device\n";
constexpr const char* kOutputClosed = "viewer: write error: Bad file descriptor\n";

const LostAnswer kLostAnswers[] = {
    {{"HelpToAFullDisk"}, {"--help"}, "/dev/full", kDiskFull},
    {{"VersionToAFullDisk"}, {"--version"}, "/dev/full", kDiskFull},
    {{"HelpToAClosedOutput"}, {"--help"}, nullptr, kOutputClosed},
    {{"VersionToAClosedOutput"}, {"--version"}, nullptr, kOutputClosed},
};

class LostAnswers : public ::testing::TestWithParam<LostAnswer> {};

TEST_P(LostAnswers, SayWriteErrorAndEndWithStatusOne) {
    const LostAnswer& lost = GetParam();
    ViewerSession::Options options;
    options.desktop.display = ViewerSession::DisplaySetting::kUnset;
    options.run.arguments = lost.arguments;
    if (lost.outputFile != nullptr) {
        options.run.outputFile = lost.outputFile;
    } else {
        options.run.closedDescriptors = {STDOUT_FILENO};
    }
    ViewerSession session(options);
    const std::optional<int> exitStatus = exitStatusOfFailedStart(session);
    ASSERT_TRUE(exitStatus.has_value());
    EXPECT_EQ(*exitStatus, 1);
    EXPECT_EQ(session.standardError(), lost.reported);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, LostAnswers, ::testing::ValuesIn(kLostAnswers), CaseName());

// An option neither the viewer nor GLUT knows: glutInit would ignore it and
// the window would open, for a mistyped --help too. It is refused before
// anything starts, the first one named, as GNU programs refuse one.
struct UnknownOption : NamedCase {
    std::vector<std::string> arguments;
    const char* named; // the option the refusal names
};

const UnknownOption kUnknownOptions[] = {
    {{"ShortH"}, {"-h"}, "-h"},
    {{"HelpCutShort"}, {"--hel"}, "--hel"},
    {{"VersionCutShort"}, {"--vers"}, "--vers"},
    {{"HelpWithAValue"}, {"--help=x"}, "--help=x"},
    {{"HelpWithOneDash"}, {"-help"}, "-help"},
    {{"OneDashAlone"}, {"-"}, "-"},
    // After GLUT's options and the value of one, and before a second unknown one.
    {{"AmongGlutOptions"},
     {"-iconic", "-geometry", "100x100", "--width=100", "--height=100"},
     "--width=100"},
    // The value of -display is GLUT's, whatever it is; the option after it is not.
    {{"AfterTheValueOfDisplay"}, {"-display", "-sync", "-x"}, "-x"},
};

class UnknownOptions : public ::testing::TestWithParam<UnknownOption> {};

// Without a display, a start of SDL would say so on standard error: the exact
// standard error shows that nothing started.
TEST_P(UnknownOptions, AreRefusedOnStandardErrorWithStatusTwoBeforeAnyStart) {
    ViewerSession::Options options;
    options.desktop.display = ViewerSession::DisplaySetting::kUnset;
    options.run.arguments = GetParam().arguments;
    ViewerSession session(options);
    const std::optional<int> exitStatus = exitStatusOfFailedStart(session);
    ASSERT_TRUE(exitStatus.has_value());
    EXPECT_EQ(*exitStatus, 2);
    EXPECT_EQ(session.standardError(), std::string("viewer: unknown option '") + GetParam().named +
                                           "'\nTry 'viewer --help'.\n");
    EXPECT_EQ(session.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UnknownOptions, ::testing::ValuesIn(kUnknownOptions),
                         CaseName());

// `ulimit -n 4`: SDL cannot make its two connections to a server that is
// there. The message says that no descriptor was left, not that no server
// answers.
TEST(DescriptorTableFull, EndsWithStatusOneNamingTheShortOfDescriptors) {
    ViewerSession::Options options;
    options.run.launcher = {"prlimit", "--nofile=4", "--"};
    ViewerSession session(options);
    const std::optional<int> exitStatus = exitStatusOfFailedStart(session);
    ASSERT_TRUE(exitStatus.has_value());
    EXPECT_EQ(*exitStatus, 1);
    const std::string error = session.standardError();
    EXPECT_EQ(error.find("no X server answers"), std::string::npos) << error;
    const std::string expected = "no display to show the window on: SDL could not open DISPLAY '" +
                                 session.displayName() +
                                 "': no file descriptor is left for its connections (Too many "
                                 "open files)\n";
    EXPECT_NE(error.find(expected), std::string::npos) << "standard error: " << error;
    EXPECT_EQ(session.standardOutput(), "");
}

} // namespace
