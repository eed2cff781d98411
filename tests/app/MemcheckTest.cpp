// A short session of the program under valgrind's memcheck: keys, drags with
// both bound buttons, a resize and a close. No definite leak may have a frame
// of the viewer's own code in its allocation stack, and no invalid access (or
// other memory error) may have one in its stacks. Reports that lie wholly in
// the libraries are listed, not failed; tests/app/memcheck.supp names the known
// library noise by library, each entry with its reason.
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "ValgrindReport.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string kReportFile = "memcheck.xml";
// Under memcheck the viewer runs about ten times slower; a loaded machine adds to that.
constexpr auto kSlowStart = std::chrono::minutes(4);
constexpr auto kSlowExit = std::chrono::minutes(4);

ViewerSession::Options underMemcheck() {
    ViewerSession::Options options;
    options.run.launcher = {
        "valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
        "--errors-for-leak-kinds=definite",
        // Mesa's drivers are unloaded before the leak check; keep their names.
        "--keep-debuginfo=yes", "--num-callers=40",
        // Something in the libraries forks a helper; only the viewer counts.
        "--child-silent-after-fork=yes",
        "--suppressions=" + std::string(BuildPaths::sourceDir()) + "/tests/app/memcheck.supp",
        "--xml=yes", "--xml-file=" + kReportFile}; // in the viewer's working folder
    // llvmpipe's rendering threads only slow valgrind down; one thread draws the same.
    options.run.environment = {"LP_NUM_THREADS=0"};
    options.run.startTimeout = kSlowStart;
    return options;
}

bool valgrindIsInstalled() {
    try {
        ChildProcess::Launch launch;
        launch.program = "valgrind";
        launch.arguments = {"valgrind", "--version"};
        launch.environment = ChildProcess::environmentFor({});
        ChildProcess valgrind(launch);
        const std::optional<int> status = valgrind.waitForExit(std::chrono::seconds(30));
        return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    } catch (const std::runtime_error&) {
        return false; // not in PATH
    }
}

// Keys that draw and keys that don't.
struct Tap {
    XClient::KeySym key;
    bool shift;
};
const Tap kTaps[] = {{XK_p, false}, {XK_x, false},  {XK_x, true},  {XK_a, false},
                     {XK_a, true},  {XK_Up, false}, {XK_q, false}, {XK_t, false}};

void typeAll(ViewerSession& session) {
    for (const Tap& tap : kTaps) {
        session.tapKey(tap.key, tap.shift);
    }
}

void dragAndResize(ViewerSession& session) {
    const unsigned int left = XClient::kLeftButton;
    const unsigned int right = XClient::kRightButton;
    session.drag(right, {350, 350}, {{360, 350}, {380, 370}, {350, 350}});
    session.drag(left, {350, 350}, {{370, 350}, {400, 350}, {350, 350}});
    session.x().resize(session.window(), 900, 500);
}

TEST(Memcheck, ShortSessionHasNoLeakOrInvalidAccessInOurCode) {
    if constexpr (VIEWER_SANITIZED) {
        GTEST_SKIP() << "valgrind cannot run a viewer built with the sanitizers";
    }
    ASSERT_TRUE(valgrindIsInstalled()) << "valgrind is needed: scripts/deps.sh test installs it";
    ViewerSession session(underMemcheck());
    ASSERT_TRUE(session.waitUntilInteractive()) << session.standardError();

    typeAll(session);
    dragAndResize(session);
    typeAll(session);
    EXPECT_TRUE(session.sync()) << "the viewer did not handle the session's input in time";
    session.requestClose();
    const std::optional<int> status = session.waitForExit(kSlowExit);
    ASSERT_TRUE(status.has_value()) << "still running under valgrind";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << ChildProcess::describe(*status) << "\n"
        << session.standardError();
    const std::vector<std::string> lines = session.outputLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ViewerFacts::kLoaded), 2)
        << session.standardOutput();

    const ValgrindReport report =
        ValgrindReport::read(session.file(kReportFile), ValgrindReport::ofThisBuild());
    ASSERT_TRUE(report.parsed()) << "valgrind's report " << session.file(kReportFile)
                                 << " does not parse: " << report.parseError();
    ASSERT_EQ(report.lastState(), "FINISHED")
        << "no complete valgrind report in " << session.file(kReportFile);
    const std::vector<ValgrindReport::MemoryError>& errors = report.errors();
    std::map<std::string, int> kinds;
    int ours = 0;
    for (const ValgrindReport::MemoryError& error : errors) {
        ++kinds[error.kind];
        if (report.isOurFault(error)) {
            ++ours;
            ADD_FAILURE() << "in the viewer's code: " << report.describe(error, 40);
        } else {
            std::cout << "in the libraries only (listed, not failed): "
                      << report.describe(error, 12);
        }
    }
    std::cout << "valgrind: " << errors.size() << " reports, " << ours << " in our code";
    for (const auto& [kind, count] : kinds) {
        std::cout << "; " << kind << " " << count;
    }
    std::cout << "\n";
    for (const std::string& used : report.suppressionsUsed()) {
        std::cout << "suppressed " << used << "\n";
    }
}

} // namespace
