// The manual page, packaging/viewer.1, as man(1) shows it: groff renders it
// without a single warning, its sections are the ones a reader of a program's
// page looks for, and it names every line the viewer prints. The changelog's
// newest entry is this version's, as lintian and dpkg read it.
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ViewerFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

const fs::path kSource = VIEWER_SOURCE_DIR;
const fs::path kPage = kSource / "packaging/viewer.1";

// The page as text, 200 columns wide so that no line of the program is
// broken, without bold, underline or colour.
std::string renderedPage() {
    const ToolRun groff =
        runTool({"groff", "-man", "-Tutf8", "-P-cbou", "-rLL=200n", kPage.string()},
                fs::temp_directory_path(), fs::temp_directory_path());
    return groff.status == 0 ? groff.output : "";
}

TEST(ManualPage, RendersWithoutAWarning) {
    const ToolRun groff = runTool({"groff", "-man", "-ww", "-z", kPage.string()},
                                  fs::temp_directory_path(), fs::temp_directory_path());
    EXPECT_TRUE(succeeded(groff));
    EXPECT_EQ(groff.errors, "");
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
