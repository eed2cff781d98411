// The build a distribution makes, as debhelper's cmake build does it: the
// build type None, Debian's flags from dpkg-buildflags with CPPFLAGS appended
// to CFLAGS and CXXFLAGS (CMake reads no CPPFLAGS), the prefix /usr, and the
// licence and changelog left to the distribution's own tools
// (-DVIEWER_INSTALL_DOCS=OFF). The program alone is built, installed under a
// DESTDIR, and hardening-check says yes to each of Debian's five features.
#include "BuildPaths.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

std::string buildFlag(const std::string& name, const fs::path& logs) {
    const ToolRun run = runTool({"dpkg-buildflags", "--get", name}, logs, logs);
    EXPECT_TRUE(succeeded(run));
    return run.output.substr(0, run.output.find('\n'));
}

TEST(PackagerBuild, BuildTypeNoneWithDebiansFlagsIsHardenedAndLeavesTheDocsOut) {
    ScratchFolder scratch("viewer-packager-build");
    const fs::path logs = scratch.path();
    const fs::path build = scratch.path() / "build";
    const fs::path staging = scratch.path() / "staging";
    const std::string cppflags = buildFlag("CPPFLAGS", logs);
    const std::vector<std::string> flags = {
        "CFLAGS=" + buildFlag("CFLAGS", logs) + " " + cppflags,
        "CXXFLAGS=" + buildFlag("CXXFLAGS", logs) + " " + cppflags,
        "LDFLAGS=" + buildFlag("LDFLAGS", logs), "DESTDIR=" + staging.string()};

    ASSERT_TRUE(succeeded(runTool({BuildPaths::cmake(), "-S", BuildPaths::sourceDir(), "-B",
                                   build.string(), "-DCMAKE_BUILD_TYPE=None",
                                   "-DCMAKE_INSTALL_PREFIX=/usr", "-DVIEWER_BUILD_TESTS=OFF",
                                   "-DVIEWER_BUILD_BENCHMARKS=OFF", "-DVIEWER_INSTALL_DOCS=OFF"},
                                  logs, logs, flags)));
    ASSERT_TRUE(succeeded(runTool(
        {BuildPaths::cmake(), "--build", build.string(), "--parallel", "4"}, logs, logs, flags)));
    ASSERT_TRUE(
        succeeded(runTool({BuildPaths::cmake(), "--install", build.string()}, logs, logs, flags)));

    EXPECT_TRUE(yesToDebiansFive(hardeningCheck(staging / "usr/bin/viewer", logs)));
    EXPECT_TRUE(fs::exists(staging / "usr/share/man/man1/viewer.1.gz"));
    for (const char* document : {"copyright", "changelog.gz"}) {
        EXPECT_FALSE(fs::exists(staging / "usr/share/doc/viewer" / document))
            << document << " installed with VIEWER_INSTALL_DOCS=OFF";
    }
    if (HasFailure()) {
        scratch.keep();
        std::cerr << "the build and its logs are kept in " << scratch.path() << "\n";
    }
}

} // namespace
