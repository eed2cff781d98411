// The build a distribution makes, as debhelper's cmake build does it: the
// build type None, Debian's flags from dpkg-buildflags with CPPFLAGS appended
// to CFLAGS and CXXFLAGS (CMake reads no CPPFLAGS), the prefix /usr, and the
// licence and changelog left to the distribution's own tools
// (-DVIEWER_INSTALL_DOCS=OFF). The program alone is built, every compile and
// link line shown, and installed under a DESTDIR. hardening-check says yes to
// each of Debian's five features; blhc, which Debian runs on its build logs,
// finds every hardening flag on every line; and the install and package
// tests, run on this build, pass: they expect no docs of it.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string buildFlag(const std::string& name, const fs::path& logs) {
    const ToolRun run = runTool({"dpkg-buildflags", "--get", name}, logs, logs);
    EXPECT_TRUE(succeeded(run));
    return firstLine(run.output);
}

// One build for every case, in a folder of this build's kept when a case fails.
class PackagerBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sScratch = std::make_unique<BuildScratch>("packager-build");
        const fs::path logs = sScratch->path();
        const std::string cppflags = buildFlag("CPPFLAGS", logs);
        const std::vector<std::string> flags = {
            "CFLAGS=" + buildFlag("CFLAGS", logs) + " " + cppflags,
            "CXXFLAGS=" + buildFlag("CXXFLAGS", logs) + " " + cppflags,
            "LDFLAGS=" + buildFlag("LDFLAGS", logs), "DESTDIR=" + staging().string()};
        const std::vector<std::vector<std::string>> steps = {
            {BuildPaths::cmake(), "-S", BuildPaths::sourceDir(), "-B", build().string(),
             "-DCMAKE_BUILD_TYPE=None", "-DCMAKE_INSTALL_PREFIX=/usr", "-DVIEWER_BUILD_TESTS=OFF",
             "-DVIEWER_BUILD_BENCHMARKS=OFF", "-DVIEWER_INSTALL_DOCS=OFF"},
            {BuildPaths::cmake(), "--build", build().string(), "--parallel", "4", "--verbose"},
            {BuildPaths::cmake(), "--install", build().string()},
        };
        for (const std::vector<std::string>& step : steps) {
            sRun = runTool(step, logs, logs, flags);
            if (sRun->status != 0) {
                return;
            }
            if (step.at(1) == "--build") {
                sBuildLog = sRun->output;
            }
        }
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override { ASSERT_TRUE(succeeded(*sRun)); }
    void TearDown() override {
        if (HasFailure()) {
            sScratch->keep();
            std::cerr << "the build, its staging folder and the tools' logs are kept in "
                      << sScratch->path().string() << "\n";
        }
    }

    static fs::path build() { return sScratch->path() / "build"; }
    static fs::path staging() { return sScratch->path() / "staging"; }

    static std::unique_ptr<BuildScratch> sScratch;
    static std::optional<ToolRun> sRun; // the last step run
    static std::string sBuildLog;
};

std::unique_ptr<BuildScratch> PackagerBuild::sScratch;
std::optional<ToolRun> PackagerBuild::sRun;
std::string PackagerBuild::sBuildLog;

TEST_F(PackagerBuild, IsHardenedAsDebianHardensItsPackages) {
    EXPECT_TRUE(yesToDebiansFive(hardeningCheck(staging() / "usr/bin/viewer", sScratch->path())));
}

// blhc --all also asks for what Debian 12 gives only with hardening=+all
// (-z now): the project adds it. blhc reads a log from dpkg-buildpackage's
// first line on, and takes the machine's architecture from that line.
TEST_F(PackagerBuild, BlhcFindsEveryHardeningFlagOnEveryCompileAndLinkLine) {
    const fs::path logs = sScratch->path();
    const ToolRun architecture = runTool({"dpkg", "--print-architecture"}, logs, logs);
    ASSERT_TRUE(succeeded(architecture));
    const fs::path log = logs / "build.log";
    ASSERT_TRUE(writeFileBytes(log, "dpkg-buildpackage: info: host architecture " +
                                        firstLine(architecture.output) + "\n" + sBuildLog));
    const ToolRun blhc = runTool({"blhc", "--all", log.string()}, logs, logs);
    EXPECT_TRUE(succeeded(blhc));
    EXPECT_EQ(blhc.output, "");
}

TEST_F(PackagerBuild, InstallsNoDocsOfItsOwn) {
    EXPECT_EQ(regularFilesUnder(staging() / "usr"), installedFiles(/*withDocs=*/false));
}

// The install and package tests, built in this build folder, install and
// package the packager's build instead of this one.
TEST_F(PackagerBuild, PassesTheInstallAndPackageTests) {
    for (const char* test : {"install_InstallTest", "install_PackageTest"}) {
        const ToolRun run =
            runTool({siblingTestProgram(test).string()}, sScratch->path(), sScratch->path(),
                    {"VIEWER_INSTALLED_BUILD=" + build().string()});
        EXPECT_TRUE(succeeded(run)) << test << " on the packager's build";
    }
}

} // namespace
