// The manual page, packaging/viewer.1, as man(1) shows it: groff renders it
// without a single warning, its sections are the ones a reader of a program's
// page looks for, and it names every line the viewer prints. The changelog's
// newest entry is this version's, as lintian and dpkg read it.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <optional>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

const fs::path kSource = BuildPaths::sourceDir();
const fs::path kPage = kSource / "packaging/viewer.1";

// groff on the page with these options, its logs in a folder of its own:
// the cases of this program run at the same time.
ToolRun groff(const std::vector<std::string>& options) {
    std::vector<std::string> command = {"groff", "-man"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(kPage.string());
    ScratchFolder logs("viewer-manual-page");
    return runTool(command, logs.path(), logs.path());
}

// The page as text, 200 columns wide so that no line of the program is
// broken, without bold, underline or colour.
std::string renderedPage() {
    const ToolRun run = groff({"-Tutf8", "-P-cbou", "-rLL=200n"});
    return run.status == 0 ? run.output : "";
}

TEST(ManualPage, RendersWithoutAWarning) {
    const ToolRun run = groff({"-ww", "-z"});
    EXPECT_TRUE(succeeded(run));
    EXPECT_EQ(run.errors, "");
}

TEST(ManualPage, HasTheSectionsOfAProgramsPageInOrder) {
    const std::vector<std::string> expected = {
        "NAME",   "SYNOPSIS", "DESCRIPTION", "OPTIONS",     "KEYS", "MOUSE",
        "OUTPUT", "FILES",    "ENVIRONMENT", "EXIT STATUS", "NOTES"};
    // Section headings are the lines that start in the first column, but
    // for the page's header and footer, which name the page: "VIEWER(1)".
    std::vector<std::string> headings;
    std::istringstream lines(renderedPage());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != ' ' && line.find("VIEWER(1)") == std::string::npos) {
            headings.push_back(line);
        }
    }
    EXPECT_EQ(headings, expected);
}

TEST(ManualPage, NamesEveryLineTheViewerPrints) {
    const std::string page = renderedPage();
    ASSERT_NE(page, "");
    for (const std::string line : ViewerFacts::kConsoleTexts) {
        EXPECT_NE(page.find(line), std::string::npos)
            << "the page does not show \"" << line << "\"";
    }
}

// The text of one section of the rendered page, its heading to the next.
std::string section(const std::string& page, const std::string& heading) {
    const std::size_t start = page.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return "";
    }
    std::size_t end = start + heading.size() + 2;
    while (end < page.size() && (page[end] == ' ' || page[end] == '\n')) {
        end = page.find('\n', end) + 1;
        if (end == 0) {
            return page.substr(start);
        }
    }
    return page.substr(start, end - start);
}

// GLUT's X options, and what GLUT prints when it cannot honour one, as a run
// of the viewer prints it: `viewer -display :65000`, where no X server
// answers, ends with status 1 after the first load.
TEST(ManualPage, OptionsNameGlutsOptionsAndItsMessageAsARunPrintsIt) {
    const std::string options = section(renderedPage(), "OPTIONS");
    ASSERT_NE(options, "") << "no OPTIONS section";
    for (const char* option :
         {"-display", "-geometry", "-iconic", "-direct", "-indirect", "-gldebug", "-sync"}) {
        EXPECT_NE(options.find(option), std::string::npos) << "OPTIONS does not name " << option;
    }

    ViewerSession::Options run;
    run.run.arguments = {"-display", ":65000"};
    ViewerSession session(run);
    const std::optional<int> status = session.waitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the viewer did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << ChildProcess::describe(*status);
    // GLUT names the program by the path it was started with; the page by its name.
    std::string message = session.standardError();
    message = message.substr(0, message.find('\n'));
    const std::string started = std::string("freeglut (") + BuildPaths::viewer() + ")";
    ASSERT_EQ(message.rfind(started, 0), 0u) << "standard error: " << session.standardError();
    message.replace(0, started.size(), "freeglut (viewer)");
    // The rendered page may break the message across lines.
    std::string flowing = options;
    for (std::size_t at = flowing.find_first_of("\n"); at != std::string::npos;
         at = flowing.find_first_of("\n", at)) {
        std::size_t next = flowing.find_first_not_of(' ', at + 1);
        flowing.replace(at, (next == std::string::npos ? flowing.size() : next) - at, " ");
    }
    for (std::size_t at = flowing.find("  "); at != std::string::npos; at = flowing.find("  ")) {
        flowing.erase(at, 1);
    }
    EXPECT_NE(flowing.find(message), std::string::npos)
        << "OPTIONS does not show \"" << message << "\":\n"
        << options;
}

// The page's footer and the changelog's newest entry name this version.
TEST(ManualPageAndChangelog, NameThisVersion) {
    EXPECT_NE(renderedPage().find(std::string("viewer ") + VIEWER_VERSION), std::string::npos);
    const std::string changelog = readFileBytes(kSource / "changelog");
    const std::string first = changelog.substr(0, changelog.find('\n'));
    EXPECT_EQ(first, std::string("viewer (") + VIEWER_VERSION + ") unstable; urgency=medium");
}

} // namespace
