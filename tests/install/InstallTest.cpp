// `cmake --install BUILD --prefix P` makes a working viewer in P: the program,
// its model file, a valid desktop entry that starts the one beside the other,
// and the icons, with the licence and the changelog when the build installs
// its docs; the installed program, run from any folder, behaves as the built
// one does, and started as its entry says, it finds its model. BUILD is this
// build folder, or the one VIEWER_INSTALLED_BUILD names.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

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
using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

const int kIconSizes[] = {32, 48, 64, 128};

// One install for every case: into the prefix folder of a scratch folder that
// also keeps the tools' logs, and is kept when a case fails.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sScratch = std::make_unique<ScratchFolder>("viewer-install");
        sPrefix = sScratch->path() / "prefix";
        sDocs = installsDocs(installedBuild());
        sInstall = runTool({BuildPaths::cmake(), "--install", installedBuild().string(), "--prefix",
                            sPrefix.string()},
                           sScratch->path(), sScratch->path());
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override {
        ASSERT_TRUE(sDocs.has_value()) << "no VIEWER_INSTALL_DOCS in " << installedBuild();
        ASSERT_TRUE(succeeded(*sInstall));
    }
    void TearDown() override {
        if (HasFailure()) {
            sScratch->keep();
            std::cerr << "the installed tree is kept in " << sPrefix.string() << "\n";
        }
    }

    static std::string installed(const std::string& relativePath) {
        return (sPrefix / relativePath).string();
    }
    static DesktopEntry entry() { return readDesktopEntry(installed(kEntry)); }

    static std::unique_ptr<ScratchFolder> sScratch;
    static fs::path sPrefix;
    static std::optional<bool> sDocs;
    static std::optional<ToolRun> sInstall;
};

std::unique_ptr<ScratchFolder> Installed::sScratch;
fs::path Installed::sPrefix;
std::optional<bool> Installed::sDocs;
std::optional<ToolRun> Installed::sInstall;

TEST_F(Installed, PutsTheProgramItsModelItsEntryAndItsIconsThereAndNothingElse) {
    EXPECT_EQ(regularFilesUnder(sPrefix), installedFiles(*sDocs));

    const fs::perms program = fs::status(installed("bin/viewer")).permissions();
    const fs::perms everyoneRuns =
        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    EXPECT_EQ(program & everyoneRuns, everyoneRuns) << "bin/viewer is not executable by all";
    EXPECT_TRUE(readFileBytes(installed("share/viewer/fichiers3DS/greek_sculpture.3ds")) ==
                readFileBytes(ViewerSession::modelSource()))
        << "the installed model file differs from " << ViewerSession::modelSource();
    for (const int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::optional<PngSize> icon =
            pngSize(installed("share/icons/hicolor/" + name + "/apps/viewer.png"));
        ASSERT_TRUE(icon.has_value()) << "the " << name << " icon is no PNG";
        EXPECT_EQ(icon->width, size) << "width of the " << name << " icon";
        EXPECT_EQ(icon->height, size) << "height of the " << name << " icon";
    }
}

// A menu starts the installed program in the installed data folder, where
// the program's relative model path leads to the model file.
TEST_F(Installed, DesktopEntryStartsTheInstalledProgramInItsDataFolder) {
    const DesktopEntry desktop = entry();
    EXPECT_EQ(field(desktop, "Exec"), installed("bin/viewer"));
    EXPECT_EQ(field(desktop, "Path"), installed("share/viewer"));
    EXPECT_TRUE(fs::is_regular_file(installed("share/viewer") + "/" + ViewerFacts::kModelPath));
    const DesktopEntry fixed = {
        {"Type", "Application"},
        {"Icon", "viewer"},
        {"Terminal", "false"},
        {"Categories", "Graphics;3DGraphics;Viewer;"},
    };
    for (const auto& [key, value] : fixed) {
        EXPECT_EQ(field(desktop, key), value) << key << "=";
    }
    EXPECT_NE(field(desktop, "Name"), "");
    EXPECT_NE(field(desktop, "Comment"), "");
    EXPECT_NE(field(desktop, "Keywords"), "");
}

// desktop-file-validate finds neither an error nor a warning in the entry.
TEST_F(Installed, DesktopEntryPassesDesktopFileValidate) {
    EXPECT_TRUE(passesDesktopFileValidate(installed(kEntry), sScratch->path()));
}

// In a folder without the model (`cd ~ && viewer`), the installed program
// reads the copy installed beside it: one success line at start-up and one at
// the close, both scenes drawn, status 0. (The built viewer, which has no such
// copy, reports both loads failed: ViewerLifecycleTest's MissingModel.)
TEST_F(Installed, ProgramRunElsewhereFindsItsInstalledModel) {
    ViewerSession::Options options;
    options.run.program = installed("bin/viewer");
    options.run.withModel = false;
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive());

    EXPECT_TRUE(drawsBothScenesOnKeys(session));
    ASSERT_TRUE(session.closesWithStatusZero());

    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
}

// Started as the entry says, the installed program loads its model at both
// loads and draws both scenes; its window's class is the entry's
// StartupWMClass, by which a dock puts the window under the entry's icon.
TEST_F(Installed, ProgramStartedAsItsEntrySaysLoadsTheModel) {
    const DesktopEntry desktop = entry();
    ASSERT_TRUE(startsByAbsolutePaths(desktop));
    ViewerSession session(launchedFromEntry(desktop));
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_EQ(session.standardOutput(), kLoadedLine);
    EXPECT_NE(field(desktop, "StartupWMClass"), "");
    EXPECT_EQ(session.x().wmClass(session.window()), field(desktop, "StartupWMClass"));

    EXPECT_TRUE(drawsBothScenesOnKeys(session));
    ASSERT_TRUE(session.closesWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("P") + keyEcho("T") + kLoadedLine);
}

} // namespace
