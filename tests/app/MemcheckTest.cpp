// A short session of the program under valgrind's memcheck: keys, drags with
// both bound buttons, a resize and a close. No definite leak may have a frame
// of the viewer's own code in its allocation stack, and no invalid access (or
// other memory error) may have one in its stacks. Reports that lie wholly in
// the libraries are listed, not failed; tests/app/memcheck.supp names the known
// library noise by library, each entry with its reason.
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "FileBytes.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <pugixml.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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

Stack stackOf(const pugi::xml_node& stack) {
    Stack frames;
    for (const pugi::xml_node& frame : stack.children("frame")) {
        frames.push_back({frame.child_value("fn"), frame.child_value("obj"),
                          frame.child_value("dir"), frame.child_value("file"),
                          frame.child_value("line")});
    }
    return frames;
}

std::vector<MemoryError> errorsIn(const pugi::xml_node& report) {
    std::vector<MemoryError> errors;
    for (const pugi::xml_node& error : report.children("error")) {
        MemoryError parsed;
        parsed.kind = error.child_value("kind");
        parsed.what = error.child_value("what");
        if (parsed.what.empty()) { // leaks describe themselves in <xwhat><text>
            parsed.what = error.child("xwhat").child_value("text");
        }
        for (const pugi::xml_node& stack : error.children("stack")) {
            parsed.stacks.push_back(stackOf(stack));
        }
        errors.push_back(parsed);
    }
    return errors;
}

// "name: count" for every suppression that matched.
std::vector<std::string> suppressionsUsed(const pugi::xml_node& report) {
    std::vector<std::string> used;
    for (const pugi::xml_node& counts : report.children("suppcounts")) {
        for (const pugi::xml_node& pair : counts.children("pair")) {
            used.push_back(std::string(pair.child_value("name")) + ": " +
                           pair.child_value("count"));
        }
    }
    return used;
}

// Valgrind writes a <status> as it starts and another as it ends.
std::string lastState(const pugi::xml_node& report) {
    std::string state;
    for (const pugi::xml_node& status : report.children("status")) {
        state = status.child_value("state");
    }
    return state;
}

// ---------------------------------------------------------------------------
// Whose fault a report is.

// The folders of the program's own source files, as the build lists them
// (BuildPaths::viewerSources(), written when the build is configured),
// relative to the source tree. A frame in one of them, in a source file or a
// header beside it, is the program's own.
std::vector<std::string> ourFolders() {
    std::vector<std::string> folders;
    std::istringstream sources(readFileBytes(BuildPaths::viewerSources()));
    for (std::string source; std::getline(sources, source);) {
        const std::string folder = std::filesystem::path(source).parent_path().string();
        if (!source.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    if (folders.empty()) {
        throw std::runtime_error(std::string("no source listed in ") + BuildPaths::viewerSources());
    }
    return folders;
}

// A frame's folder relative to the source tree. The build maps the source
// tree's path to "." in the debug information (-ffile-prefix-map); a build
// without that mapping names it in full.
std::string relativeToSources(std::string directory) {
    const std::string root = std::string(BuildPaths::sourceDir()) + "/";
    if (directory.rfind(root, 0) == 0) {
        directory.erase(0, root.size());
    }
    while (directory.rfind("./", 0) == 0) {
        directory.erase(0, 2);
    }
    return directory;
}

bool isOurs(const Frame& frame) {
    static const std::vector<std::string> folders = ourFolders();
    return std::find(folders.begin(), folders.end(), relativeToSources(frame.directory)) !=
           folders.end();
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
                        "--suppressions=" + std::string(BuildPaths::sourceDir()) +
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

    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(session.file(kReportFile).c_str());
    ASSERT_TRUE(parsed) << "valgrind's report " << session.file(kReportFile)
                        << " does not parse: " << parsed.description();
    const pugi::xml_node report = document.child("valgrindoutput");
    ASSERT_EQ(lastState(report), "FINISHED")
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
