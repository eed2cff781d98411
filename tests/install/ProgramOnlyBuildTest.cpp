// On a machine with the program's packages and none of the tests' (GoogleTest,
// Google Benchmark), the plain `cmake -S . -B build && cmake --build build &&
// cmake --install build` still builds and installs a working viewer: the
// parts that need the missing packages are skipped, with one line each. Asked
// for explicitly, they are required, and configuring fails naming the
// package. CMake is told to find neither package, as if it were not there.
// And ctest, in any folder configured without the tests, fails and says so.
#include "BuildPaths.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

const std::vector<std::string> kWithoutTestPackages = {
    "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
    "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
};

ToolRun configure(const fs::path& build, const fs::path& logs,
                  const std::vector<std::string>& options) {
    std::vector<std::string> command = {BuildPaths::cmake(), "-S", BuildPaths::sourceDir(), "-B",
                                        build.string()};
    command.insert(command.end(), kWithoutTestPackages.begin(), kWithoutTestPackages.end());
    command.insert(command.end(), options.begin(), options.end());
    return runTool(command, logs, logs);
}

// One plain configure, build and install for every case, in a folder of this
// build's kept when a case fails.
class ProgramOnly : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sScratch = std::make_unique<BuildScratch>("program-only");
        const fs::path logs = sScratch->path();
        sBuild = logs / "build";
        sPrefix = logs / "prefix";
        sConfigure = configure(sBuild, logs, {});
        if (sConfigure->status != 0) {
            return;
        }
        sCompile = runTool({BuildPaths::cmake(), "--build", sBuild.string(), "--parallel", "2"},
                           logs, logs);
        sInstall = runTool(
            {BuildPaths::cmake(), "--install", sBuild.string(), "--prefix", sPrefix.string()}, logs,
            logs);
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void TearDown() override {
        if (HasFailure()) {
            sScratch->keep();
            std::cerr << "the build, the install and the tools' logs are kept in "
                      << sScratch->path().string() << "\n";
        }
    }

    static std::unique_ptr<BuildScratch> sScratch;
    static fs::path sBuild;
    static fs::path sPrefix;
    static std::optional<ToolRun> sConfigure;
    static std::optional<ToolRun> sCompile;
    static std::optional<ToolRun> sInstall;
};

std::unique_ptr<BuildScratch> ProgramOnly::sScratch;
fs::path ProgramOnly::sBuild;
fs::path ProgramOnly::sPrefix;
std::optional<ToolRun> ProgramOnly::sConfigure;
std::optional<ToolRun> ProgramOnly::sCompile;
std::optional<ToolRun> ProgramOnly::sInstall;

TEST_F(ProgramOnly, ConfigureSaysInOneLineEachWhatIsSkippedAndWhy) {
    ASSERT_TRUE(succeeded(*sConfigure));
    const std::string& output = sConfigure->output;
    EXPECT_NE(output.find("-- The tests and the fuzz replay: skipped, missing Debian packages: "
                          "libgtest-dev googletest\n"),
              std::string::npos)
        << output;
    EXPECT_NE(
        output.find("-- The benchmarks: skipped, missing Debian packages: libbenchmark-dev\n"),
        std::string::npos)
        << output;
}

// ctest in a folder without the tests fails, saying why, rather than finding
// nothing to run, or finding the stale programs of an earlier configure with
// the tests: reconfigured without them, nothing rebuilds those any more.
TEST(WithoutTests, CtestFailsSayingSoInsteadOfRunningStalePrograms) {
    ScratchFolder scratch("viewer-tests-turned-off");
    const fs::path build = scratch.path() / "build";
    const auto configureWith = [&](const std::string& tests) {
        return runTool({BuildPaths::cmake(), "-S", BuildPaths::sourceDir(), "-B", build.string(),
                        "-DVIEWER_BUILD_BENCHMARKS=OFF", "-DVIEWER_BUILD_TESTS=" + tests},
                       scratch.path(), scratch.path());
    };
    ASSERT_TRUE(succeeded(configureWith("ON")));
    ASSERT_TRUE(succeeded(configureWith("OFF")));

    const ToolRun ctest =
        runTool({BuildPaths::ctest(), "--test-dir", build.string(), "--output-on-failure"},
                scratch.path(), scratch.path());
    EXPECT_NE(ctest.status, 0) << ctest.output;
    EXPECT_NE(ctest.output.find("This build folder has no tests"), std::string::npos)
        << ctest.output;
    EXPECT_NE(ctest.output.find("out of 1\n"), std::string::npos) << "more than one test ran:\n"
                                                                  << ctest.output;
    if (HasFailure()) {
        scratch.keep();
    }
}

TEST_F(ProgramOnly, BuildsAndInstallsAViewerThatLoadsItsModelAndCloses) {
    ASSERT_TRUE(sCompile.has_value() && succeeded(*sCompile));
    ASSERT_TRUE(sInstall.has_value() && succeeded(*sInstall));
    EXPECT_EQ(regularFilesUnder(sPrefix), installedFiles(/*withDocs=*/true));

    ViewerSession session(launchedFromEntry(readDesktopEntry(sPrefix / kEntry)));
    ASSERT_TRUE(session.waitUntilInteractive());
    ASSERT_TRUE(session.closesWithStatusZero());
    const std::string loaded = ViewerFacts::kLoadedLine;
    EXPECT_EQ(session.standardOutput(), loaded + loaded);
}

// Asked for, a part that lacks its package stops the configure, which names the package.
TEST(ProgramOnlyAskedForMore, ConfigureFailsNamingTheMissingPackage) {
    struct Request {
        std::string option;
        std::string package;
    };
    const Request requests[] = {
        {"-DVIEWER_BUILD_TESTS=ON", "libgtest-dev"},
        {"-DVIEWER_BUILD_BENCHMARKS=ON", "libbenchmark-dev"},
    };
    for (const Request& request : requests) {
        ScratchFolder scratch("viewer-asked-for-more");
        const ToolRun run = configure(scratch.path() / "build", scratch.path(), {request.option});
        EXPECT_NE(run.status, 0) << request.option << " configured without " << request.package;
        EXPECT_NE(run.errors.find(request.package), std::string::npos) << request.option << ":\n"
                                                                       << run.errors;
    }
}

// A package the tests need that only pkg-config finds is part of the same
// decision: pkg-config is shown every package it knows but the Wayland tests'
// client library, as on a machine without libwayland-dev.
class WithoutWaylandClient : public ::testing::Test {
protected:
    void SetUp() override {
        const ToolRun search = runTool({"pkg-config", "--variable", "pc_path", "pkg-config"},
                                       mScratch.path(), mScratch.path());
        ASSERT_TRUE(succeeded(search));
        const fs::path folder = mScratch.path() / "pkgconfig";
        fs::create_directories(folder);
        std::stringstream path(search.output.substr(0, search.output.find('\n')));
        for (std::string entry; std::getline(path, entry, ':');) {
            linkPackagesBut("wayland-client.pc", entry, folder);
        }
        ASSERT_FALSE(fs::exists(folder / "wayland-client.pc"));
        ASSERT_TRUE(fs::exists(folder / "xkbcommon.pc")) << "no packages found to show";
        mEnvironment = {"PKG_CONFIG_LIBDIR=" + folder.string(), "PKG_CONFIG_PATH="};
    }
    void TearDown() override {
        if (HasFailure()) {
            mScratch.keep();
        }
    }

    static void linkPackagesBut(const std::string& left, const fs::path& from, const fs::path& to) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
            const std::string name = entry.path().filename().string();
            if (name != left && entry.path().extension() == ".pc" && !fs::exists(to / name)) {
                fs::create_symlink(entry.path(), to / name);
            }
        }
    }

    ToolRun configureTests(const std::string& tests) {
        return runTool({BuildPaths::cmake(), "-S", BuildPaths::sourceDir(), "-B",
                        (mScratch.path() / ("build-" + tests)).string(),
                        "-DVIEWER_BUILD_BENCHMARKS=OFF", "-DVIEWER_BUILD_TESTS=" + tests},
                       mScratch.path(), mScratch.path(), mEnvironment);
    }

    ScratchFolder mScratch{"viewer-without-wayland"};
    std::vector<std::string> mEnvironment;
};

TEST_F(WithoutWaylandClient, ConfigureSkipsTheTestsNamingThePackage) {
    const ToolRun run = configureTests("AUTO");
    ASSERT_TRUE(succeeded(run));
    EXPECT_NE(run.output.find("-- The tests and the fuzz replay: skipped, missing Debian "
                              "packages: libwayland-dev\n"),
              std::string::npos)
        << run.output;
}

TEST_F(WithoutWaylandClient, ConfigureAskedForTheTestsFailsNamingThePackage) {
    const ToolRun run = configureTests("ON");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.errors.find("libwayland-dev"), std::string::npos) << run.errors;
}

} // namespace
