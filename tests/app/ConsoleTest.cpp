// A console that is closed from the start or goes away while the viewer runs:
// the viewer goes on as with its output sent to /dev/null, draws on every
// bound key, and ends with status 0. A closed standard descriptor would
// otherwise be taken by the first socket a library opens (the session bus,
// the X server), and the console lines written into that connection; a
// closed pipe would end the viewer by SIGPIPE at its next line.
// A console that takes nothing holds the viewer in its next line, until a
// termination request, with or without /proc to open it anew through; one
// that is slow but reads on gets every line. A background job's line to a
// terminal set `tostop` stops the viewer until a request, and never after.
#include "BuildPaths.h"
#include "CaseTable.h"
#include "ChildProcess.h"
#include "Polling.h"
#include "ScenePictures.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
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
    options.run.closedDescriptors = console.closed;
    options.run.environment = console.environment;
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
    options.run.outputToPipe = true;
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

// ---------------------------------------------------------------------------
// A pipe of one page stands for a console of any size: once the reader stops,
// it fills with some 150 key echoes, or the reports of some 90 taps.

constexpr int kPipePage = 4096;

// Whether the viewer's main thread is waiting in a write to `descriptor`.
// /proc/PID/syscall shows the call a blocked thread is in (its number, then
// its arguments in hex) and "running" for one that runs; a write to a pipe
// waits only while the pipe is full.
bool waitsWritingTo(pid_t pid, int descriptor) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string firstArgument;
    call >> number >> firstArgument;
    return call && number == SYS_write &&
           std::strtol(firstArgument.c_str(), nullptr, 16) == descriptor;
}

// ---------------------------------------------------------------------------
// A console that takes nothing (a pipe nobody reads, a terminal stopped with
// Ctrl+S): once it is full, the viewer waits in its next line and handles no
// event, a close among them. A termination request must still end it, and
// with the normal teardown: status 0.

constexpr int kMostTapsToFill = 1000; // several pages' worth
// How long the viewer may take to get to the taps already sent.
constexpr auto kLastTapsTimeout = std::chrono::seconds(5);
// The user goes on typing at the window that no longer answers: these taps'
// events wait in the queue ahead of any quit a request could be turned into.
constexpr int kTapsAtAStalledWindow = 20;

// The viewer in a mount namespace of its own with /proc hidden under an
// empty file system, as in some sandboxes: the console cannot be opened anew
// through /proc/self/fd. The shell execs the viewer, which keeps its process
// id; the test's own /proc still shows the process. The sanitized build
// hides only the viewer's own /proc/PID/fd, the part the console would be
// opened through: the sanitizers' runtime reads its options from
// /proc/self/environ, and LeakSanitizer stops the threads through
// /proc/PID/task.
const std::vector<std::string> kWithoutProc = {
    "unshare",
    "--mount",
    "--propagation",
    "private",
    "sh",
    "-c",
    std::string("mount -t tmpfs -o size=4k,mode=0555 hidden ") +
        (VIEWER_SANITIZED ? "/proc/$$/fd" : "/proc") + " && exec \"$@\"",
    "sh"};

// Whether this test may make a mount namespace (it takes CAP_SYS_ADMIN) and
// hide /proc in it.
bool canHideProc() {
    ChildProcess::Launch probe;
    probe.program = kWithoutProc.front();
    probe.arguments = kWithoutProc;
    probe.arguments.emplace_back("true");
    probe.environment = ChildProcess::currentEnvironment();
    ChildProcess hider(probe);
    const std::optional<int> status = hider.waitForExit(ViewerSession::kExitTimeout);
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

struct StalledConsole : NamedCase {
    int descriptor;
    bool withoutProc = false;
};

const StalledConsole kStalledConsoles[] = {
    {{"StandardOutput"}, STDOUT_FILENO}, // filled by key echoes
    {{"StandardError"}, STDERR_FILENO},  // filled by the reports of releases and typed text
    {{"StandardOutputWithoutProc"}, STDOUT_FILENO, true},
    {{"StandardErrorWithoutProc"}, STDERR_FILENO, true},
};

// Taps an unbound key, so that nothing is drawn, until the viewer waits on
// `descriptor`: the taps it took, or nothing if it never waited. The taps go
// straight through the X connection: the session's own would wait for
// reports that stop coming.
std::optional<int> tapUntilTheViewerWaitsOn(ViewerSession& session, int descriptor) {
    const auto waits = [&] { return waitsWritingTo(session.pid(), descriptor); };
    for (int tap = 1; tap <= kMostTapsToFill; ++tap) {
        session.x().tapKey(XK_q);
        if (waits()) {
            return tap;
        }
    }
    if (waitUntil(waits, kLastTapsTimeout)) {
        return kMostTapsToFill;
    }
    return std::nullopt;
}

class StalledConsoles : public ::testing::TestWithParam<StalledConsole> {};

TEST_P(StalledConsoles, LeaveTheViewerEndingWithStatusZeroOnSigterm) {
    const int descriptor = GetParam().descriptor;
    if (GetParam().withoutProc && !canHideProc()) {
        GTEST_SKIP() << "cannot make a mount namespace here (unshare --mount needs "
                        "CAP_SYS_ADMIN) to hide /proc in";
    }
    ViewerSession::Options options;
    if (GetParam().withoutProc) {
        options.run.launcher = kWithoutProc;
    }
    options.run.stalledDescriptors = {descriptor};
    options.run.pipeCapacity = kPipePage;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    const std::optional<int> taps = tapUntilTheViewerWaitsOn(session, descriptor);
    ASSERT_TRUE(taps.has_value()) << "the viewer never waited in a write to descriptor "
                                  << descriptor;
    std::cout << "the viewer waited on descriptor " << descriptor << " after " << *taps
              << " taps\n";
    for (int tap = 0; tap < kTapsAtAStalledWindow; ++tap) {
        session.x().tapKey(XK_q);
    }

    session.signal(SIGTERM);
    EXPECT_TRUE(session.endedWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StalledConsoles, ::testing::ValuesIn(kStalledConsoles),
                         CaseName());

// ---------------------------------------------------------------------------
// A background job on a terminal set `tostop` (`stty tostop; viewer &`): its
// first line stops it, as job control means it to. A shell's `kill %1` then
// sends SIGTERM to the job's group, and SIGCONT to wake it. That one request
// must end it, with the teardown and status 0: the teardown's line goes to
// the terminal from the background too, and must not stop it again.

// The state letter of /proc/PID/stat, after the command's name in brackets
// (which may hold anything, brackets too); 0 if the process is gone.
char processState(pid_t pid) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(statFile), {});
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '\0';
}

// The job background_job started, once it is stopped.
std::optional<pid_t> stoppedJob(pid_t launcher) {
    const std::string id = std::to_string(launcher);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    pid_t job = 0;
    if (children >> job && processState(job) == 'T') {
        return job;
    }
    return std::nullopt;
}

TEST(BackgroundJobOnATostopTerminal, EndsWithStatusZeroOnOneKill) {
    ViewerSession::Options options;
    options.run.launcher = {BuildPaths::backgroundJob(), "--tostop"};
    ViewerSession session(options);
    std::optional<pid_t> job;
    ASSERT_TRUE(waitUntil([&] { return (job = stoppedJob(session.pid())).has_value(); },
                          ViewerSession::kStartTimeout))
        << "the viewer's first line never stopped it";

    ::kill(-*job, SIGTERM);
    ::kill(-*job, SIGCONT);
    ASSERT_TRUE(session.endedWithStatusZero());
    // The teardown's report reached the terminal. (The first, in whose write
    // the viewer was stopped, is dropped, as a line the request interrupts
    // is.)
    const std::string shown = session.standardOutput();
    EXPECT_TRUE(shown.size() >= ViewerFacts::kLoadedLine.size() &&
                shown.compare(shown.size() - ViewerFacts::kLoadedLine.size(), std::string::npos,
                              ViewerFacts::kLoadedLine) == 0)
        << "the terminal showed:\n"
        << shown;
}

// ---------------------------------------------------------------------------
// A reader that is slow but reads on (a pager, a busy logger): before any
// quit request the viewer waits for it, however long, and drops nothing.
// The taps fill the page many times over while nothing is read; then the
// reader takes the lines in bursts, the viewer filling the page again in
// every pause.

constexpr int kSlowReaderTaps = 500;
constexpr int kLinesPerBurst = 40;
constexpr auto kPauseBetweenBursts = std::chrono::milliseconds(50);
// How long a line may take once the reader wants it.
constexpr auto kLineTimeout = std::chrono::seconds(5);

struct UnboundKey {
    XClient::KeySym key;
    const char* sdlName;
};

// Taken in turn, so that an echo lost or out of place shows.
const UnboundKey kUnboundKeys[] = {{XK_b, "B"}, {XK_c, "C"}, {XK_d, "D"}, {XK_f, "F"},
                                   {XK_g, "G"}, {XK_h, "H"}, {XK_j, "J"}};

// Standard output's next `count` lines, read in bursts with a pause between
// them; fewer if a line does not come.
std::vector<std::string> readInBursts(ViewerSession& session, int count) {
    std::vector<std::string> lines;
    for (int line = 0; line < count; ++line) {
        if (line > 0 && line % kLinesPerBurst == 0) {
            std::this_thread::sleep_for(kPauseBetweenBursts);
        }
        const std::optional<std::string> next = session.readOutputLine(kLineTimeout);
        if (!next.has_value()) {
            break;
        }
        lines.push_back(*next);
    }
    return lines;
}

// The first line that differs, or the first missing, is named; the whole of
// 500 lines would bury it.
::testing::AssertionResult sameLines(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& received) {
    const auto differ =
        std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
    if (differ.first == expected.end() && differ.second == received.end()) {
        return ::testing::AssertionSuccess();
    }
    const auto line = differ.first - expected.begin();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << received.size() << " lines of " << expected.size() << " came; line " << line + 1
            << ": expected \"" << (differ.first != expected.end() ? *differ.first : "") << "\"";
    if (differ.second != received.end()) {
        failure << ", got \"" << *differ.second << "\"";
    }
    return failure;
}

TEST(SlowConsoleReader, GetsEveryKeyEchoInOrder) {
    ViewerSession::Options options;
    options.run.outputToPipe = true;
    options.run.pipeCapacity = kPipePage;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    std::vector<std::string> expected = {ViewerFacts::kLoaded};
    for (int tap = 0; tap < kSlowReaderTaps; ++tap) {
        const UnboundKey& key = kUnboundKeys[tap % std::size(kUnboundKeys)];
        // Straight through the X connection: the session's tap would wait for
        // the release's report, which comes only once the reader reads on.
        session.x().tapKey(key.key);
        const std::string echo = ViewerFacts::keyEcho(key.sdlName);
        expected.push_back(echo.substr(0, echo.size() - 1)); // without its newline
    }

    EXPECT_TRUE(sameLines(expected, readInBursts(session, 1 + kSlowReaderTaps)));
    session.requestClose();
    EXPECT_TRUE(sameLines({ViewerFacts::kLoaded}, readInBursts(session, 1)))
        << "the second load's report";
    EXPECT_TRUE(session.endedWithStatusZero());
}

} // namespace
