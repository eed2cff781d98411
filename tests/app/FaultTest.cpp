// Faults from outside the program: its X server going away, and the user's
// interrupt or a termination request arriving at any moment after the window
// is up, whatever the viewer is busy with; once nothing would read a request,
// or asked a second time, it ends at once, killed by the signal.
#include "BuildPaths.h"
#include "CaseTable.h"
#include "ChildProcess.h"
#include "Deadlines.h"
#include "LargeModel.h"
#include "Polling.h"
#include "ProcessStatus.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned int kLeftButton = XClient::kLeftButton;
constexpr unsigned int kRightButton = XClient::kRightButton;

// Bounds of a plain build; the session's waits scale them (Deadlines.h).
constexpr auto kGoneTimeout = std::chrono::seconds(10);
constexpr auto kBusyTimeout = std::chrono::seconds(10);
// Enough key-downs that the typist is still at it whenever the fault comes.
constexpr int kTypistRepeats = 5000;
constexpr int kKeysBeforeFault = 20;

// The drag: 20 motions to the right of the press point, then 20 back.
constexpr ViewerSession::PointerAt kDragFrom{350, 350};
constexpr int kDragStep = 8;
constexpr int kDragMotions = 20;
// The resizes: five sizes, then the same five 20 pixels smaller each way.
const std::vector<XClient::Size> kResizes = {
    {900, 500}, {400, 700}, {960, 800}, {640, 480}, {700, 700}};
constexpr int kSecondResizeShrink = 20;

// The user at work when the fault strikes.
struct User {
    ViewerSession& session;
    // Another X client that types into the focused window, in a process of its own.
    std::unique_ptr<ChildProcess> typist;
};

// ---------------------------------------------------------------------------
// What the user does to bring the viewer to a moment (false if it never got
// there), and what is left to do once the fault has struck, if the display is
// still there to take it.

bool windowMapped(User& user) {
    return user.session.waitUntilMapped().has_value();
}

// Nothing reported yet: the first load is still going on.
bool mappedWhileLoading(User& user) {
    return windowMapped(user) && user.session.standardOutput().empty();
}

bool interactiveAndSynced(User& user) {
    return user.session.waitUntilInteractive() && user.session.sync();
}

// Types into the window without pause, so that key events are still streaming
// in when the fault comes. The typist outlives our own connection, and dies
// with the server in its own process, not in ours.
bool startTyping(User& user) {
    if (!user.session.waitUntilInteractive()) {
        return false;
    }
    ChildProcess::Launch launch;
    launch.program = BuildPaths::typist();
    launch.arguments = {BuildPaths::typist(),
                        user.session.displayName(),
                        std::to_string(kTypistRepeats),
                        "x",
                        "shift+x",
                        "t",
                        "p"};
    launch.environment = ChildProcess::environmentFor(user.session.display().environment());
    user.typist = std::make_unique<ChildProcess>(launch);
    // Key echoes wait in the viewer's buffer; the unbuffered reports of the
    // releases show at once that keys are being handled.
    return waitUntil([&user] { return user.session.unhandledEventReports() >= kKeysBeforeFault; },
                     kBusyTimeout);
}

// Presses `button` and moves away from the press point, then waits until the
// viewer has handled the press and every motion: the fault strikes a drag in
// progress, not events still on their way.
bool startDrag(User& user, unsigned int button) {
    if (!user.session.waitUntilInteractive()) {
        return false;
    }
    XClient& x = user.session.x();
    x.movePointer(user.session.window(), kDragFrom.x, kDragFrom.y);
    x.pressButton(button);
    for (int step = 0; step < kDragMotions; ++step) {
        x.movePointer(user.session.window(), kDragFrom.x + kDragStep * step,
                      kDragFrom.y + step % 5);
    }
    return user.session.syncInPlace();
}

// Moves back to the press point and lets go.
void finishDrag(User& user, unsigned int button) {
    XClient& x = user.session.x();
    for (int step = 0; step < kDragMotions; ++step) {
        x.movePointer(user.session.window(), kDragFrom.x + kDragStep * (kDragMotions - step),
                      kDragFrom.y + step % 5);
    }
    x.releaseButton(button);
}

bool startLeftDrag(User& user) {
    return startDrag(user, kLeftButton);
}
void finishLeftDrag(User& user) {
    finishDrag(user, kLeftButton);
}
bool startRightDrag(User& user) {
    return startDrag(user, kRightButton);
}
void finishRightDrag(User& user) {
    finishDrag(user, kRightButton);
}

void resizeThrough(User& user, int shrink) {
    for (const XClient::Size& size : kResizes) {
        user.session.x().resize(user.session.window(), size.width - shrink, size.height - shrink);
    }
}

bool startResizing(User& user) {
    if (!user.session.waitUntilInteractive()) {
        return false;
    }
    resizeThrough(user, 0);
    return true;
}
void finishResizing(User& user) {
    resizeThrough(user, kSecondResizeShrink);
}

void nothingLeft(User&) {}

// ---------------------------------------------------------------------------
// The moments a fault can strike, from the viewer's point of view.

// The model the viewer starts on: the usual sculpture, or the large one that
// keeps it at its first load, with the window already up, long enough for a
// fault to strike in the middle.
enum class Model { kUsual, kLarge };

struct Moment : NamedCase {
    Model model;
    bool (*reach)(User&);
    void (*carryOn)(User&);
};

const Moment kRightAfterMap{{"RightAfterMap"}, Model::kUsual, windowMapped, nothingLeft};
const Moment kWhileLoading{{"WhileLoading"}, Model::kLarge, mappedWhileLoading, nothingLeft};
const Moment kIdle{{"Idle"}, Model::kUsual, interactiveAndSynced, nothingLeft};
const Moment kWhileTyping{{"WhileTyping"}, Model::kUsual, startTyping, nothingLeft};
const Moment kDuringDrag{{"DuringDrag"}, Model::kUsual, startLeftDrag, finishLeftDrag};
const Moment kDuringRightDrag{{"DuringRightDrag"}, Model::kUsual, startRightDrag, finishRightDrag};
const Moment kDuringResize{{"DuringResize"}, Model::kUsual, startResizing, finishResizing};

ViewerSession::Options optionsFor(const Moment& moment) {
    ViewerSession::Options options;
    if (moment.model == Model::kLarge) {
        options.run.withModel = false;
        options.run.prepareFolder = [](const ScratchFolder& folder) {
            writeLargeSculpture(folder.file(ViewerFacts::kModelPath));
        };
    }
    return options;
}

// ---------------------------------------------------------------------------
// The X server goes away under the viewer: it must end, with a failure status,
// and not spin on for ever in its poll loop.

class ServerGone : public ::testing::TestWithParam<Moment> {};

TEST_P(ServerGone, EndsTheViewerPromptlyWithAFailureStatus) {
    const Moment& moment = GetParam();
    ViewerSession session(optionsFor(moment));
    User user{session, nullptr};
    ASSERT_TRUE(moment.reach(user)) << "the viewer never got to the moment";
    const int reportsBefore = session.unhandledEventReports();

    const std::string display = session.displayName();
    const auto gone = std::chrono::steady_clock::now();
    session.stopServer();
    const std::optional<int> status = session.waitForExit(kGoneTimeout);
    ASSERT_TRUE(status.has_value()) << "still running " << scaledDeadline(kGoneTimeout).count()
                                    << " ms after its X server went away";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - gone);
    std::cout << "ended " << took.count() << " ms after the server, with "
              << ChildProcess::describe(*status) << ", after " << reportsBefore
              << " unhandled-event reports\n";
    // A crash on the way out is a fault too: the ending must be an exit of its own.
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status) << "\n"
                                    << session.standardError();
    EXPECT_NE(WEXITSTATUS(*status), 0);
    // The lost display is named by whoever met its loss first: Xlib's own I/O
    // error handler ("X connection to :N broken" for a closed pipe, "XIO:  fatal
    // IO error N (...) on X server ":N"" otherwise), or, when the server went
    // while the model was still loading, glutInit opening its own connection
    // next ("freeglut (...): failed to open display ':N'").
    const std::string errors = session.standardError();
    const bool named = errors.find("X connection to " + display + " broken") != std::string::npos ||
                       errors.find("on X server \"" + display + "\"") != std::string::npos ||
                       errors.find("failed to open display '" + display + "'") != std::string::npos;
    EXPECT_TRUE(named) << "no word of the lost display " << display << " on standard error:\n"
                       << errors;
}

INSTANTIATE_TEST_SUITE_P(Moments, ServerGone,
                         ::testing::Values(kWhileLoading, kIdle, kWhileTyping, kDuringDrag,
                                           kDuringResize),
                         CaseName());

// ---------------------------------------------------------------------------
// SIGINT and SIGTERM are a quit request at any moment: the normal teardown,
// with the second load, and status 0.

struct SignalAt : NamedCase {
    int signalNumber;
    Moment moment;
};

const SignalAt kSignalMoments[] = {
    {{"SigintRightAfterMap"}, SIGINT, kRightAfterMap},
    {{"SigintWhileLoading"}, SIGINT, kWhileLoading},
    {{"SigintWhileTyping"}, SIGINT, kWhileTyping},
    {{"SigintDuringDrag"}, SIGINT, kDuringDrag},
    {{"SigintDuringRightDrag"}, SIGINT, kDuringRightDrag},
    {{"SigintDuringResize"}, SIGINT, kDuringResize},
    {{"SigtermRightAfterMap"}, SIGTERM, kRightAfterMap},
    {{"SigtermWhileLoading"}, SIGTERM, kWhileLoading},
    {{"SigtermWhileTyping"}, SIGTERM, kWhileTyping},
    {{"SigtermDuringDrag"}, SIGTERM, kDuringDrag},
    {{"SigtermDuringRightDrag"}, SIGTERM, kDuringRightDrag},
    {{"SigtermDuringResize"}, SIGTERM, kDuringResize},
};

// The load report comes first and last, and never in between.
::testing::AssertionResult loadedAtStartAndAtShutdownOnly(const std::vector<std::string>& lines) {
    const auto loads = std::count(lines.begin(), lines.end(), ViewerFacts::kLoaded);
    if (lines.size() < 2 || lines.front() != ViewerFacts::kLoaded ||
        lines.back() != ViewerFacts::kLoaded || loads != 2) {
        return ::testing::AssertionFailure()
               << lines.size() << " lines, " << loads << " load reports; first \""
               << (lines.empty() ? "" : lines.front()) << "\", last \""
               << (lines.empty() ? "" : lines.back()) << "\"";
    }
    return ::testing::AssertionSuccess();
}

class Signalled : public ::testing::TestWithParam<SignalAt> {};

TEST_P(Signalled, TearsDownNormallyAndEndsWithStatusZero) {
    const SignalAt& at = GetParam();
    ViewerSession session(optionsFor(at.moment));
    User user{session, nullptr};
    ASSERT_TRUE(at.moment.reach(user)) << "the viewer never got to the moment";
    session.signal(at.signalNumber);
    at.moment.carryOn(user);

    ASSERT_TRUE(session.endedWithStatusZero()) << session.standardError();
    const std::vector<std::string> lines = session.outputLines();
    EXPECT_TRUE(loadedAtStartAndAtShutdownOnly(lines));
    std::cout << lines.size() - 2 << " key echoes before the end\n";
}

INSTANTIATE_TEST_SUITE_P(Moments, Signalled, ::testing::ValuesIn(kSignalMoments), CaseName());

// ---------------------------------------------------------------------------
// A request the event loop cannot take: once the loop is over (the second
// load, the teardown), or a second one while the first has not got through.
// Either ends the viewer at once, killed by that signal. To catch the viewer
// in a load, strace holds each read of the model.

namespace fs = std::filesystem;

// A load reads the model in two calls (the bulk, then the rest of stdio's
// last buffer), so it lasts twice this. The main thread alone takes SIGINT
// and SIGTERM (SDL's and Mesa's threads block them), so a signal that comes
// during a held read waits for it: the hold is well under kAtOnce.
constexpr auto kReadHold = std::chrono::milliseconds(300);
// How soon the signal must end the viewer; scaled by the session's waits.
constexpr auto kAtOnce = std::chrono::seconds(1);

// The viewer under strace, every read of its model held for kReadHold.
ViewerSession::Options withModelReadsHeld() {
    ViewerSession::Options options;
    options.run.launcher = {"strace",
                            "-f",
                            "-qq",
                            "-o",
                            "/dev/null",
                            "-P",
                            ViewerFacts::kModelPath,
                            "-e",
                            "inject=read:delay_enter=" + std::to_string(kReadHold.count()) + "ms",
                            "--"};
    if (VIEWER_SANITIZED) {
        // LeakSanitizer cannot run in a traced process; AddressSanitizer's
        // other checks still do.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.run.environment.push_back(std::string("ASAN_OPTIONS=") +
                                          (asan != nullptr ? asan : "") + ":detect_leaks=0");
    }
    return options;
}

// Whether the process has `file` open.
bool hasOpen(pid_t pid, const fs::path& file) {
    std::error_code error;
    fs::directory_iterator descriptor("/proc/" + std::to_string(pid) + "/fd", error);
    for (; !error && descriptor != fs::directory_iterator(); descriptor.increment(error)) {
        std::error_code closed; // since listed
        if (fs::read_symlink(descriptor->path(), closed) == file) {
            return true;
        }
    }
    return false;
}

// The viewer, strace's child, while it loads `model` (has it open); nothing
// otherwise. Before it starts the viewer, strace probes the kernel in
// children of its own that come and go.
std::optional<pid_t> viewerLoading(pid_t tracer, const fs::path& model) {
    const std::string id = std::to_string(tracer);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    for (pid_t child = 0; children >> child;) {
        if (hasOpen(child, model)) {
            return child;
        }
    }
    return std::nullopt;
}

// Whether `signalNumber`, sent to the process, waits for a thread to take it.
bool isPending(pid_t pid, int signalNumber) {
    return statusMaskHasSignal(pid, "ShdPnd", signalNumber);
}

::testing::AssertionResult killedBy(int signalNumber, const std::optional<int>& status) {
    if (!status.has_value()) {
        return ::testing::AssertionFailure()
               << "still running " << scaledDeadline(kAtOnce).count() << " ms after the signal";
    }
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != signalNumber) {
        return ::testing::AssertionFailure() << "ended with " << ChildProcess::describe(*status)
                                             << ", not killed by signal " << signalNumber;
    }
    return ::testing::AssertionSuccess();
}

struct Request : NamedCase {
    int signalNumber;
};

const Request kRequests[] = {{{"Sigterm"}, SIGTERM}, {{"Sigint"}, SIGINT}};

class RequestDuringTheSecondLoad : public ::testing::TestWithParam<Request> {};

TEST_P(RequestDuringTheSecondLoad, EndsTheViewerAtOnceKilledByTheSignal) {
    const int signalNumber = GetParam().signalNumber;
    ViewerSession session(withModelReadsHeld());
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    const fs::path model = fs::canonical(session.file(ViewerFacts::kModelPath));

    session.requestClose();
    std::optional<pid_t> viewer;
    ASSERT_TRUE(waitUntil(
        [&] { return (viewer = viewerLoading(session.pid(), model)).has_value(); }, kBusyTimeout))
        << "the second load never started";
    ::kill(*viewer, signalNumber);
    EXPECT_TRUE(killedBy(signalNumber, session.waitForExit(kAtOnce)));
    // Nothing of the teardown went on: the second load never reported.
    EXPECT_EQ(session.standardOutput(), ViewerFacts::kLoadedLine);
}

INSTANTIATE_TEST_SUITE_P(Signals, RequestDuringTheSecondLoad, ::testing::ValuesIn(kRequests),
                         CaseName());

// Ctrl+C pressed twice during the first load: the first request waits for the
// event loop, the second ends the viewer there and then. A person's second
// press comes well after the first; one within kSameRequestWindow would be
// the first delivered again.
TEST(SecondInterrupt, WhileTheFirstWaitsForTheEventLoopEndsTheViewerAtOnce) {
    ViewerSession session(withModelReadsHeld());
    const fs::path model = fs::canonical(session.file(ViewerFacts::kModelPath));
    std::optional<pid_t> viewer;
    ASSERT_TRUE(
        waitUntil([&] { return (viewer = viewerLoading(session.pid(), model)).has_value(); },
                  ViewerSession::kStartTimeout))
        << "the first load never started";

    ::kill(*viewer, SIGINT);
    // Two sends of one signal before a thread takes it would be one signal.
    ASSERT_TRUE(waitUntil([&] { return !isPending(*viewer, SIGINT); }, kAtOnce))
        << "the first SIGINT was never taken";
    std::this_thread::sleep_for(2 * ViewerFacts::kSameRequestWindow);
    ::kill(*viewer, SIGINT);
    EXPECT_TRUE(killedBy(SIGINT, session.waitForExit(kAtOnce)));
}

} // namespace
