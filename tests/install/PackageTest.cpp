// `cpack -G DEB` in the build folder makes viewer_<version>_amd64.deb: the
// program's own files under /usr and nothing else, its libraries' packages
// as dependencies, a desktop entry for /usr; unpacked, the program started as
// that entry says loads its model, draws and ends with status 0.
#include "CameraProjection.h"
#include "InstallChecks.h"
#include "ScenePictures.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;
using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

const std::string kPackageName = std::string("viewer_") + VIEWER_VERSION + "_amd64.deb";
// Every file the package holds, and nothing else: no test, tool or benchmark.
const std::vector<std::string> kPackagedFiles = {
    "usr/bin/viewer",
    "usr/share/applications/viewer.desktop",
    "usr/share/icons/hicolor/128x128/apps/viewer.png",
    "usr/share/icons/hicolor/32x32/apps/viewer.png",
    "usr/share/icons/hicolor/48x48/apps/viewer.png",
    "usr/share/icons/hicolor/64x64/apps/viewer.png",
    "usr/share/viewer/fichiers3DS/greek_sculpture.3ds",
};
const std::string kEntry = "usr/share/applications/viewer.desktop";
// The Debian 12 packages of the libraries the viewer links, as dpkg-shlibdeps
// names them (a sanitized build adds the sanitizers' runtimes).
const std::vector<std::string> kDependencies = {
    "libassimp5", "libc6",         "libglu1-mesa", "libglut3.12",
    "libopengl0", "libsdl2-2.0-0", "libstdc++6",
};

// The names in a Depends field: "a (>= 1), b | c" gives a, b and c.
std::set<std::string> packageNames(const std::string& depends) {
    std::set<std::string> names;
    std::istringstream words(depends);
    for (std::string word; words >> word;) {
        if (word.back() == ',') {
            word.pop_back();
        }
        if (word.front() == '(' || word.back() == ')' || word == "|") {
            continue; // a version's bound or the version, or the bar between alternatives
        }
        names.insert(word);
    }
    return names;
}

// One package for every case, unpacked once, in a scratch folder that also
// keeps the tools' logs (the latest run of each) and is kept when a case fails.
class Packaged : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sScratch = std::make_unique<ScratchFolder>("viewer-package");
        const fs::path logs = sScratch->path();
        sPackages = logs / "packages";
        sRoot = logs / "root";
        // As a user makes it: in the build folder; only its output goes elsewhere.
        sPackage =
            runTool({CPACK_COMMAND, "-G", "DEB", "-B", sPackages.string()}, VIEWER_BUILD_DIR, logs);
        sUnpack = runTool({"dpkg-deb", "-x", deb(), sRoot.string()}, logs, logs);
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override { ASSERT_TRUE(succeeded(*sPackage)); }
    void TearDown() override {
        if (HasFailure()) {
            sScratch->keep();
            std::cerr << "the package and its unpacked files are kept in "
                      << sScratch->path().string() << "\n";
        }
    }

    static std::string deb() { return (sPackages / kPackageName).string(); }
    static ToolRun dpkgDeb(const std::string& option, const std::vector<std::string>& after = {}) {
        std::vector<std::string> command = {"dpkg-deb", option, deb()};
        command.insert(command.end(), after.begin(), after.end());
        return runTool(command, sScratch->path(), sScratch->path());
    }
    // One field of the package's control file, without its line end.
    static std::string controlField(const std::string& name) {
        const ToolRun run = dpkgDeb("--field", {name});
        std::string value = run.output;
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }
    static DesktopEntry unpackedEntry() { return readDesktopEntry(sRoot / kEntry); }

    static std::unique_ptr<ScratchFolder> sScratch;
    static fs::path sPackages;
    static fs::path sRoot;
    static std::optional<ToolRun> sPackage;
    static std::optional<ToolRun> sUnpack;
};

std::unique_ptr<ScratchFolder> Packaged::sScratch;
fs::path Packaged::sPackages;
fs::path Packaged::sRoot;
std::optional<ToolRun> Packaged::sPackage;
std::optional<ToolRun> Packaged::sUnpack;

TEST_F(Packaged, IsOneDebNamedAfterTheProjectVersion) {
    std::vector<std::string> debs;
    for (const fs::directory_entry& file : fs::directory_iterator(sPackages)) {
        if (file.path().extension() == ".deb") {
            debs.push_back(file.path().filename().string());
        }
    }
    EXPECT_EQ(debs, std::vector<std::string>{kPackageName});
}

TEST_F(Packaged, HoldsTheProgramsOwnFilesUnderUsrAndNothingElse) {
    const ToolRun list = dpkgDeb("--contents");
    ASSERT_TRUE(succeeded(list));
    // "-rwxr-xr-x root/root  35720 2024-01-01 12:00 ./usr/bin/viewer"
    std::vector<std::string> files;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        if (mode.front() != '-') {
            continue; // folders
        }
        files.push_back(path.substr(2)); // without "./"
        if (path == "./usr/bin/viewer") {
            EXPECT_EQ(mode + " " + owner, "-rwxr-xr-x root/root") << line;
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, kPackagedFiles) << list.output;
}

TEST_F(Packaged, NamesItselfAndDependsOnThePackagesOfTheLinkedLibraries) {
    EXPECT_EQ(controlField("Package"), "viewer");
    EXPECT_EQ(controlField("Version"), VIEWER_VERSION);
    EXPECT_EQ(controlField("Architecture"), "amd64");
    EXPECT_NE(controlField("Maintainer"), "");
    EXPECT_NE(controlField("Description"), "");
    const std::string depends = controlField("Depends");
    const std::set<std::string> names = packageNames(depends);
    for (const std::string& library : kDependencies) {
        EXPECT_EQ(names.count(library), 1u) << library << " is missing from Depends: " << depends;
    }
}

// Installed from the package, a menu starts /usr/bin/viewer in /usr/share/viewer.
TEST_F(Packaged, DesktopEntryStartsUsrBinViewerInUsrShareViewer) {
    ASSERT_TRUE(succeeded(*sUnpack));
    const DesktopEntry desktop = unpackedEntry();
    EXPECT_EQ(field(desktop, "Exec"), "/usr/bin/viewer");
    EXPECT_EQ(field(desktop, "Path"), "/usr/share/viewer");
    const ToolRun validate = runTool({"desktop-file-validate", (sRoot / kEntry).string()},
                                     sScratch->path(), sScratch->path());
    EXPECT_TRUE(succeeded(validate));
    EXPECT_EQ(validate.output + validate.errors, "");
}

// The unpacked program, started in the unpacked data folder as the entry says:
// the model loads at both loads, a key draws, closing gives status 0.
TEST_F(Packaged, UnpackedProgramStartedAsItsEntrySaysLoadsTheModelAndDraws) {
    ASSERT_TRUE(succeeded(*sUnpack));
    const DesktopEntry desktop = unpackedEntry();
    ASSERT_TRUE(fs::path(field(desktop, "Exec")).is_absolute())
        << "Exec=" << field(desktop, "Exec");
    ASSERT_TRUE(fs::path(field(desktop, "Path")).is_absolute())
        << "Path=" << field(desktop, "Path");
    ViewerSession session(launchedFromEntry(desktop, sRoot));
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_EQ(session.standardOutput(), kLoadedLine);

    const Image solarSystem = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1));
    ASSERT_TRUE(session.closesWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("P") + kLoadedLine);
}

} // namespace
