// scripts/run.sh, the README's first command, builds the viewer and runs it
// from the repository root: the window comes up, the model loads, a key draws
// and closing gives status 0; what it built installs every file an install
// holds. It builds in a folder of its own and leaves this build folder as it was, so that no test
// program here is left older than its sources while ctest still runs it. Its folder is here one of
// this build's (VIEWER_RUN_BUILD_DIR), so that the test writes nothing in the source tree.
#include "BuildPaths.h"
#include "CameraProjection.h"
#include "InstallChecks.h"
#include "ScenePictures.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

// The build's own lines come first on the script's standard output; the
// viewer's follow them.
::testing::AssertionResult endsWith(const std::string& output, const std::string& ending) {
    if (output.size() >= ending.size() &&
        output.compare(output.size() - ending.size(), ending.size(), ending) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the output does not end with\n"
                                         << ending << "but is\n"
                                         << output;
}

TEST(RunScript, BuildsAndRunsTheViewerAndLeavesThisBuildFolderAlone) {
    const fs::path cache = fs::path(BuildPaths::buildDir()) / "CMakeCache.txt";
    const fs::file_time_type configuredAt = fs::last_write_time(cache);
    InstallChecks::BuildScratch scratch("run-script");

    ViewerSession::Options options;
    options.run.program = std::string(BuildPaths::sourceDir()) + "/scripts/run.sh";
    options.run.environment = {"VIEWER_RUN_BUILD_DIR=" + (scratch.path() / "build").string()};
    options.run.withModel = false; // it runs the viewer from the repository root
    options.run.startTimeout = std::chrono::minutes(5); // a first build of the program
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << session.standardError();
    EXPECT_TRUE(endsWith(session.standardOutput(), kLoadedLine));
    const Image drawn = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(drawn, CameraProjection::atStart(), 1));
    ASSERT_TRUE(session.closesWithStatusZero());
    EXPECT_TRUE(endsWith(session.standardOutput(), kLoadedLine + keyEcho("P") + kLoadedLine));

    EXPECT_TRUE(fs::last_write_time(cache) == configuredAt)
        << "scripts/run.sh configured " << BuildPaths::buildDir() << " again";
    EXPECT_TRUE(fs::is_regular_file(scratch.path() / "build/viewer"))
        << "scripts/run.sh did not build in " << scratch.path() / "build";

    // The manual page and the changelog are made there too, so it installs.
    const fs::path prefix = scratch.path() / "prefix";
    const InstallChecks::ToolRun install =
        InstallChecks::runTool({BuildPaths::cmake(), "--install",
                                (scratch.path() / "build").string(), "--prefix", prefix.string()},
                               scratch.path(), scratch.path());
    ASSERT_TRUE(InstallChecks::succeeded(install));
    EXPECT_EQ(InstallChecks::regularFilesUnder(prefix), InstallChecks::installedFiles(true));
    if (HasFailure()) {
        scratch.keep();
    }
}

} // namespace
