// Where the package's date comes from, as CPack reads it when it makes the
// package (cmake/PackageDate.cmake, run here through `cmake -P` on source
// trees made for each case): SOURCE_DATE_EPOCH when set; else the last
// commit's time, in a checkout of another user's too; else, with a line that
// says truthfully why git could not tell, the date of the changelog's latest
// entry.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

// The changelog of every tree here, and the seconds since 1970 of its date.
constexpr const char* kChangelog =
    "viewer (1.0.0) unstable; urgency=medium\n"
    "\n"
    "  * A release.\n"
    "\n"
    " -- A packager <packager@example.org>  Mon, 01 Jan 2024 12:00:00 +0000\n";
constexpr long long kChangelogTime = 1704110400;
// The date of the commit made in the trees that have one.
constexpr long long kCommitTime = 1700000000;

struct Tree {
    fs::path root;
    fs::path logs;
};

ToolRun gitIn(const Tree& tree, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"git", "-C", tree.root.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string date = "@" + std::to_string(kCommitTime) + " +0000";
    return runTool(command, tree.logs, tree.logs,
                   {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date});
}

void makeRepository(const Tree& tree) {
    ASSERT_TRUE(succeeded(gitIn(tree, {"init", "--quiet", "--initial-branch=main"})));
}

void commitChangelog(const Tree& tree) {
    makeRepository(tree);
    ASSERT_TRUE(succeeded(gitIn(tree, {"add", "changelog"})));
    ASSERT_TRUE(
        succeeded(gitIn(tree, {"-c", "user.name=A tester", "-c", "user.email=tester@example.org",
                               "commit", "--quiet", "-m", "The changelog"})));
}

// A checkout as a build daemon's account or root sees another user's.
void giveToNobody(const Tree& tree) {
    ASSERT_TRUE(succeeded(
        runTool({"chown", "-R", "65534:65534", tree.root.string()}, tree.logs, tree.logs)));
}

// A folder for PATH that holds date(1), which the changelog's date is read
// with, and not git.
std::string pathWithoutGit(const Tree& tree) {
    const fs::path bin = tree.logs / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/bin/date", bin / "date");
    return bin.string();
}

const std::vector<std::string> kNoMoreEnvironment;

struct Case {
    const char* name;
    // Lays the tree out beside its changelog, and returns the entries that
    // the environment to run in has besides SOURCE_DATE_EPOCH.
    std::function<std::vector<std::string>(const Tree&)> prepare;
    const char* sourceDateEpoch; // empty counts as unset
    bool needsRoot;
    long long expectedDate;
    const char* expectedLine; // what CMake prints of it, after "-- The package's date: "
};

const Case kCases[] = {
    {"a tarball's tree", [](const Tree&) { return kNoMoreEnvironment; }, "", false, kChangelogTime,
     "the changelog's latest entry's, Mon, 01 Jan 2024 12:00:00 +0000 (not a git checkout)"},
    {"a checkout without git",
     [](const Tree& tree) {
         makeRepository(tree);
         return std::vector<std::string>{"PATH=" + pathWithoutGit(tree)};
     },
     "", false, kChangelogTime,
     "the changelog's latest entry's, Mon, 01 Jan 2024 12:00:00 +0000 (git is not installed)"},
    {"a checkout without a commit",
     [](const Tree& tree) {
         makeRepository(tree);
         return kNoMoreEnvironment;
     },
     "", false, kChangelogTime,
     "the changelog's latest entry's, Mon, 01 Jan 2024 12:00:00 +0000 (git refused: fatal: your "
     "current branch 'main' does not have any commits yet)"},
    {"a checkout",
     [](const Tree& tree) {
         commitChangelog(tree);
         return kNoMoreEnvironment;
     },
     "", false, kCommitTime, "the last commit's, 1700000000"},
    {"another user's checkout",
     [](const Tree& tree) {
         commitChangelog(tree);
         giveToNobody(tree);
         return kNoMoreEnvironment;
     },
     "", true, kCommitTime, "the last commit's, 1700000000"},
    {"a checkout, with SOURCE_DATE_EPOCH",
     [](const Tree& tree) {
         commitChangelog(tree);
         return kNoMoreEnvironment;
     },
     "1600000000", false, 1600000000, "SOURCE_DATE_EPOCH, 1600000000"},
};

TEST(PackageDate, ComesFromTheEnvironmentTheLastCommitOrTheChangelogSayingWhy) {
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped, as only root can give a checkout to another user: "
                      << testCase.name << "\n";
            continue;
        }
        ScratchFolder scratch("viewer-package-date");
        const Tree tree{scratch.path() / "source", scratch.path()};
        ASSERT_TRUE(writeFileBytes(tree.root / "changelog", kChangelog));
        std::vector<std::string> environment = testCase.prepare(tree);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        environment.push_back("SOURCE_DATE_EPOCH=" + std::string(testCase.sourceDateEpoch));

        const fs::path script = scratch.path() / "date.cmake";
        ASSERT_TRUE(writeFileBytes(script, "include(\"" + std::string(BuildPaths::sourceDir()) +
                                               "/cmake/PackageDate.cmake\")\n"
                                               "viewer_package_date(\"" +
                                               tree.root.string() +
                                               "\" epoch)\nmessage(STATUS \"epoch=${epoch}\")\n"));
        const ToolRun run = runTool({BuildPaths::cmake(), "-P", script.string()}, tree.logs,
                                    tree.logs, environment);
        ASSERT_TRUE(succeeded(run));
        EXPECT_EQ(run.output, "-- The package's date: " + std::string(testCase.expectedLine) +
                                  "\n-- epoch=" + std::to_string(testCase.expectedDate) + "\n");
        if (::testing::Test::HasFailure()) {
            scratch.keep();
        }
    }
}

} // namespace
