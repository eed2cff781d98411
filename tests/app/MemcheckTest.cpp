// A short session of the program under valgrind's memcheck: keys, drags with
// both bound buttons, a resize and a close. No definite leak may have a frame
// of the viewer's own code in its allocation stack, and no invalid access (or
// other memory error) may have one in its stacks. Reports that lie wholly in
// the libraries are listed, not failed; tests/app/memcheck.supp names the known
// library noise by library, each entry with its reason.
#include "ChildProcess.h"
#include "FileBytes.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string kReportFile = "memcheck.xml";
// Under memcheck the viewer runs about ten times slower; a loaded machine adds to that.
constexpr auto kSlowStart = std::chrono::minutes(4);
constexpr auto kSlowExit = std::chrono::minutes(4);
const char* const kOurFolders[] = {"app", "events", "scene", "render", "lighting", "loading"};

// ---------------------------------------------------------------------------
// Valgrind's XML report, read as far as this test needs: each error's kind,
// its one-line description and its stacks of frames.

struct Frame {
    std::string function, object, directory, file;
    std::string line;
};
using Stack = std::vector<Frame>;

struct MemoryError {
    std::string kind; // "InvalidRead", "Leak_DefinitelyLost"...
    std::string what;
    std::vector<Stack> stacks; // where it happened first; then, if any, where the block came from
};

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        const std::string from = entity;
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + 1)) {
            text.replace(at, from.size(), character);
        }
    }
    return text;
}

// The elements <tag>...</tag> directly or deeply inside `xml`, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::vector<std::string> found;
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        const std::size_t end = xml.find(close, at);
        if (end == std::string::npos) {
            break;
        }
        found.push_back(xml.substr(at + open.size(), end - at - open.size()));
        at = end + close.size();
    }
    return found;
}

std::string firstElement(const std::string& xml, const std::string& tag) {
    const std::vector<std::string> found = elements(xml, tag);
    return found.empty() ? std::string() : unescaped(found.front());
}

Stack stackOf(const std::string& xml) {
    Stack stack;
    for (const std::string& frame : elements(xml, "frame")) {
        stack.push_back({firstElement(frame, "fn"), firstElement(frame, "obj"),
                         firstElement(frame, "dir"), firstElement(frame, "file"),
                         firstElement(frame, "line")});
    }
    return stack;
}

std::vector<MemoryError> errorsIn(const std::string& report) {
    std::vector<MemoryError> errors;
    for (const std::string& error : elements(report, "error")) {
        MemoryError parsed;
        parsed.kind = firstElement(error, "kind");
        parsed.what = firstElement(error, "what");
        if (parsed.what.empty()) { // leaks describe themselves in <xwhat><text>
            parsed.what = firstElement(firstElement(error, "xwhat"), "text");
        }
        for (const std::string& stack : elements(error, "stack")) {
            parsed.stacks.push_back(stackOf(stack));
        }
        errors.push_back(parsed);
    }
    return errors;
}

// "name: count" for every suppression that matched.
std::vector<std::string> suppressionsUsed(const std::string& report) {
    std::vector<std::string> used;
    for (const std::string& counts : elements(report, "suppcounts")) {
        for (const std::string& pair : elements(counts, "pair")) {
            used.push_back(firstElement(pair, "name") + ": " + firstElement(pair, "count"));
        }
    }
    return used;
}

// ---------------------------------------------------------------------------
// Whose fault a report is.

bool isOurs(const Frame& frame) {
    const std::string root = VIEWER_SOURCE_DIR;
    return std::any_of(std::begin(kOurFolders), std::end(kOurFolders), [&](const char* folder) {
        const std::string directory = root + "/" + folder;
        return frame.directory == directory || frame.directory.rfind(directory + "/", 0) == 0;
    });
}

bool hasFrameOfOurs(const Stack& stack) {
    return std::any_of(stack.begin(), stack.end(), isOurs);
}

bool isLeak(const MemoryError& error) {
    return error.kind.rfind("Leak_", 0) == 0;
}

// A definite leak counts by its allocation stack (its only one); any other
// error by every stack it has: where it happened and where the block came from.
bool isOurFault(const MemoryError& error) {
    if (isLeak(error)) {
        return error.kind == "Leak_DefinitelyLost" && !error.stacks.empty() &&
               hasFrameOfOurs(error.stacks.front());
    }
    return std::any_of(error.stacks.begin(), error.stacks.end(), hasFrameOfOurs);
}

std::string describe(const Frame& frame) {
    std::string text = frame.function.empty() ? "???" : frame.function;
    if (!frame.file.empty()) {
        text += " (" + frame.file + ":" + frame.line + ")";
    } else if (!frame.object.empty()) {
        text += " in " + frame.object.substr(frame.object.find_last_of('/') + 1);
    }
    return text;
}

std::string describe(const MemoryError& error, std::size_t frames) {
    std::ostringstream text;
    text << error.kind << ": " << error.what << "\n";
    for (std::size_t s = 0; s < error.stacks.size(); ++s) {
        const Stack& stack = error.stacks[s];
        text << (s == 0 ? "" : "  and the block:\n");
        for (std::size_t f = 0; f < stack.size() && f < frames; ++f) {
            text << "    " << (isOurs(stack[f]) ? "> " : "  ") << describe(stack[f]) << "\n";
        }
    }
    return text.str();
}

// ---------------------------------------------------------------------------

ViewerSession::Options underMemcheck() {
    ViewerSession::Options options;
    options.launcher = {"valgrind", "--tool=memcheck", "--leak-check=full",
                        "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                        // Mesa's drivers are unloaded before the leak check; keep their names.
                        "--keep-debuginfo=yes", "--num-callers=40",
                        // Something in the libraries forks a helper; only the viewer counts.
                        "--child-silent-after-fork=yes",
                        "--suppressions=" + std::string(VIEWER_SOURCE_DIR) +
                            "/tests/app/memcheck.supp",
                        "--xml=yes", "--xml-file=" + kReportFile}; // in the viewer's working folder
    // llvmpipe's rendering threads only slow valgrind down; one thread draws the same.
    options.environment = {"LP_NUM_THREADS=0"};
    options.startTimeout = kSlowStart;
    return options;
}

bool valgrindIsInstalled() {
    try {
        ChildProcess::Launch launch;
        launch.program = "valgrind";
        launch.arguments = {"valgrind", "--version"};
        launch.environment = ChildProcess::currentEnvironment();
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

    const std::string report = readFileBytes(session.file(kReportFile));
    ASSERT_NE(report.find("<state>FINISHED</state>"), std::string::npos)
        << "no complete valgrind report in " << session.file(kReportFile);
    const std::vector<MemoryError> errors = errorsIn(report);
    std::map<std::string, int> kinds;
    int ours = 0;
    for (const MemoryError& error : errors) {
        ++kinds[error.kind];
        if (isOurFault(error)) {
            ++ours;
            ADD_FAILURE() << "in the viewer's code: " << describe(error, 40);
        } else {
            std::cout << "in the libraries only (listed, not failed): " << describe(error, 12);
        }
    }
    std::cout << "valgrind: " << errors.size() << " reports, " << ours << " in our code";
    for (const auto& [kind, count] : kinds) {
        std::cout << "; " << kind << " " << count;
    }
    std::cout << "\n";
    for (const std::string& used : suppressionsUsed(report)) {
        std::cout << "suppressed " << used << "\n";
    }
}

} // namespace
