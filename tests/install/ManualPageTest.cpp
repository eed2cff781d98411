// The manual page, packaging/viewer.1, as man(1) shows it: groff renders it
// without a single warning, its sections are the ones a reader of a program's
// page looks for, and it names every line the viewer prints. The changelog's
// newest entry is this version's, as lintian and dpkg read it.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"

#include <gtest/gtest.h>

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
        "NAME",   "SYNOPSIS", "DESCRIPTION", "KEYS",        "MOUSE",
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
    const std::string lines[] = {
        ViewerFacts::kKeyEchoStart,
        "a été enfoncée",
        ViewerFacts::kLoaded,
        ViewerFacts::kLoadError,
        "Frames, en",
        "s, soit",
        "FPS",
        "Événement non géré",
        ViewerFacts::kLightRefused,
        "no display to show the window on: ",
    };
    for (const std::string& line : lines) {
        EXPECT_NE(page.find(line), std::string::npos)
            << "the page does not show \"" << line << "\"";
    }
}

// The page's footer and the changelog's newest entry name this version.
TEST(ManualPageAndChangelog, NameThisVersion) {
    EXPECT_NE(renderedPage().find(std::string("viewer ") + VIEWER_VERSION), std::string::npos);
    const std::string changelog = readFileBytes(kSource / "changelog");
    const std::string first = changelog.substr(0, changelog.find('\n'));
    EXPECT_EQ(first, std::string("viewer (") + VIEWER_VERSION + ") unstable; urgency=medium");
}

} // namespace
