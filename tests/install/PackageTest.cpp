// `cpack -G DEB` in the build folder makes viewer_<version>_<arch>.deb: the
// program's own files under /usr and nothing else, its libraries' packages
// as dependencies, a desktop entry for /usr; unpacked, the program started as
// that entry says loads its model, draws and ends with status 0. It is a
// package Debian would take: lintian finds no error or warning in it, its
// program is hardened, and it carries its manual page, and its licence and
// changelog when the build installs its docs (without them, lintian's errors
// are the two that say so, and no other). The package is made in this build
// folder, or in the one VIEWER_INSTALLED_BUILD names.
#include "BuildPaths.h"
#include "CameraProjection.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScenePictures.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;
using ViewerFacts::keyEcho;
const std::string kLoadedLine = ViewerFacts::kLoadedLine;

// The machine's architecture, as Debian names it ("amd64", "arm64"…).
std::string debianArchitecture() {
    const ScratchFolder logs("viewer-architecture");
    const ToolRun run = runTool({"dpkg", "--print-architecture"}, logs.path(), logs.path());
    return run.status == 0 ? run.output.substr(0, run.output.find('\n')) : "unknown";
}
const std::string kArchitecture = debianArchitecture();
const std::string kPackageName =
    std::string("viewer_") + VIEWER_VERSION + "_" + kArchitecture + ".deb";
// The package installs under /usr what `cmake --install` puts in a prefix.
std::vector<std::string> packagedFiles(bool withDocs) {
    std::vector<std::string> files;
    for (const std::string& path : installedFiles(withDocs)) {
        files.push_back("usr/" + path);
    }
    return files;
}
const std::string kPackagedEntry = std::string("usr/") + kEntry;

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

// The packages of the libraries `program` links, as dpkg-shlibdeps finds
// them on this system, the way CPack has it fill Depends: the names change
// with the release (libassimp5 on Debian 12, libassimp6 on testing), and a
// sanitized build adds the sanitizers' runtimes. The tool wants the
// debian/control of a source package, which `folder` gets, empty. Nothing
// when the tool fails.
std::optional<std::set<std::string>> linkedLibrariesPackages(const fs::path& program,
                                                             const fs::path& folder) {
    fs::create_directories(folder / "debian");
    if (!writeFileBytes(folder / "debian" / "control", "")) {
        return std::nullopt;
    }
    const ToolRun run = runTool({"dpkg-shlibdeps", "-O", program.string()}, folder, folder);
    // "shlibs:Depends=libassimp5 (>= 5.2.5~ds0), libc6 (>= 2.34), ..."
    const std::string field = "shlibs:Depends=";
    const std::size_t start = run.output.find(field);
    if (!succeeded(run) || start == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t end = run.output.find('\n', start);
    return packageNames(run.output.substr(start + field.size(), end - start - field.size()));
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
        sDocs = installsDocs(installedBuild());
        // As a user makes it: in the build folder; only its output goes elsewhere.
        sPackage = runTool({BuildPaths::cpack(), "-G", "DEB", "-B", sPackages.string()},
                           installedBuild(), logs);
        sUnpack = runTool({"dpkg-deb", "-x", deb(), sRoot.string()}, logs, logs);
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override {
        ASSERT_TRUE(sDocs.has_value()) << "no VIEWER_INSTALL_DOCS in " << installedBuild();
        ASSERT_TRUE(succeeded(*sPackage));
    }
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
    static DesktopEntry unpackedEntry() { return readDesktopEntry(sRoot / kPackagedEntry); }

    static std::unique_ptr<ScratchFolder> sScratch;
    static fs::path sPackages;
    static fs::path sRoot;
    static std::optional<bool> sDocs;
    static std::optional<ToolRun> sPackage;
    static std::optional<ToolRun> sUnpack;
};

std::unique_ptr<ScratchFolder> Packaged::sScratch;
fs::path Packaged::sPackages;
fs::path Packaged::sRoot;
std::optional<bool> Packaged::sDocs;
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
        std::string mode;
        std::string owner;
        std::string size;
        std::string date;
        std::string time;
        std::string path;
        fields >> mode >> owner >> size >> date >> time >> path;
        if (mode.front() != '-') {
            continue; // folders
        }
        files.push_back(path.substr(2)); // without "./"
        if (path == "./usr/bin/viewer") {
            EXPECT_EQ(mode, "-rwxr-xr-x") << line;
            EXPECT_EQ(owner, "root/root") << line;
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, packagedFiles(*sDocs)) << list.output;
}

TEST_F(Packaged, NamesItselfAndDependsOnThePackagesOfTheLinkedLibraries) {
    EXPECT_EQ(controlField("Package"), "viewer");
    EXPECT_EQ(controlField("Version"), VIEWER_VERSION);
    EXPECT_EQ(controlField("Architecture"), kArchitecture);
    EXPECT_NE(controlField("Maintainer"), "");
    EXPECT_NE(controlField("Description"), "");
    const std::string depends = controlField("Depends");
    const std::set<std::string> names = packageNames(depends);
    ASSERT_TRUE(succeeded(*sUnpack));
    const std::optional<std::set<std::string>> linked =
        linkedLibrariesPackages(sRoot / "usr/bin/viewer", sScratch->path() / "shlibdeps");
    ASSERT_TRUE(linked.has_value()) << "dpkg-shlibdeps found no packages";
    ASSERT_FALSE(linked->empty());
    for (const std::string& library : *linked) {
        EXPECT_EQ(names.count(library), 1u) << library << " is missing from Depends: " << depends;
    }
}

// Installed from the package, a menu starts /usr/bin/viewer in /usr/share/viewer.
TEST_F(Packaged, DesktopEntryStartsUsrBinViewerInUsrShareViewer) {
    ASSERT_TRUE(succeeded(*sUnpack));
    const DesktopEntry desktop = unpackedEntry();
    EXPECT_EQ(field(desktop, "Exec"), "/usr/bin/viewer");
    EXPECT_EQ(field(desktop, "Path"), "/usr/share/viewer");
    EXPECT_TRUE(passesDesktopFileValidate(sRoot / kPackagedEntry, sScratch->path()));
}

// The unpacked program, started in the unpacked data folder as the entry says:
// the model loads at both loads, a key draws, closing gives status 0.
TEST_F(Packaged, UnpackedProgramStartedAsItsEntrySaysLoadsTheModelAndDraws) {
    ASSERT_TRUE(succeeded(*sUnpack));
    const DesktopEntry desktop = unpackedEntry();
    ASSERT_TRUE(startsByAbsolutePaths(desktop));
    ViewerSession session(launchedFromEntry(desktop, sRoot));
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_EQ(session.standardOutput(), kLoadedLine);

    const Image solarSystem = session.drawWith(XK_p);
    EXPECT_TRUE(ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1));
    ASSERT_TRUE(session.closesWithStatusZero());
    EXPECT_EQ(session.standardOutput(), kLoadedLine + keyEcho("P") + kLoadedLine);
}

// What a person reads of the control file: a summary and an extended
// description in lines that fit 80 columns; and the package whose
// /usr/bin/viewer is another program, named as a conflict so that apt asks
// before it removes anything instead of dpkg failing halfway.
TEST_F(Packaged, DescribesItselfWithinEightyColumnsAndConflictsWithEmbreeTools) {
    std::vector<std::string> lines;
    std::istringstream description(controlField("Description"));
    for (std::string line; std::getline(description, line);) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 3u) << "no extended description";
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_EQ(controlField("Conflicts"), "embree-tools");
}

// lintian, as Debian runs it on a package, finds no error and no warning, and
// every informational or pedantic tag it still shows is explained in the README.
// A package without the docs lacks what Debian requires of every package, a
// copyright file and a changelog: lintian's errors are those two, which the
// distribution's own tools mend, and no other.
TEST_F(Packaged, LintianFindsNoErrorOrWarningAndTheReadmeExplainsTheRest) {
    // lintian leaves a file in its temporary folder at every run.
    const ToolRun lintian =
        runTool({"lintian", "--pedantic", "--display-info", deb()}, sScratch->path(),
                sScratch->path(), {"TMPDIR=" + sScratch->path().string()});
    const std::set<std::string> expectedErrors =
        *sDocs ? std::set<std::string>{}
               : std::set<std::string>{"no-copyright-file", "no-changelog"};
    // lintian ends with status 2 when it finds an error (its --fail-on), 1 when it cannot run.
    const int expectedStatus = expectedErrors.empty() ? 0 : 2;
    EXPECT_TRUE(WIFEXITED(lintian.status) && WEXITSTATUS(lintian.status) == expectedStatus)
        << "lintian ended with " << ChildProcess::describe(lintian.status) << "\n"
        << lintian.errors;
    const std::string readme = readFileBytes(std::string(BuildPaths::sourceDir()) + "/README.md");
    std::set<std::string> errors;
    // "I: viewer: tag-name [where]"
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        std::string package;
        std::string tag;
        fields >> kind >> package >> tag;
        if (!VIEWER_HARDENED && tag.rfind("hardening-", 0) == 0) {
            continue; // this build is not the one a package is made from
        }
        if (kind == "E:" && expectedErrors.count(tag) == 1) {
            errors.insert(tag);
        } else if (kind == "E:" || kind == "W:") {
            ADD_FAILURE() << line;
        } else if (kind == "I:" || kind == "P:") {
            EXPECT_NE(readme.find(tag), std::string::npos)
                << line << "\nis not explained in README.md";
        }
    }
    EXPECT_EQ(errors, expectedErrors) << lintian.output;
}

// The packaged program is built as Debian 12 hardens its packages
// (dpkg-buildflags): hardening-check says yes to each of those five.
TEST_F(Packaged, ProgramIsHardenedAsDebianHardensItsPackages) {
    if (!VIEWER_HARDENED) {
        GTEST_SKIP() << "this build is not hardened: it is sanitized, or not optimised";
    }
    const HardeningCheck check = hardeningCheck(sRoot / "usr/bin/viewer", sScratch->path());
    EXPECT_TRUE(yesToDebiansFive(check));
    std::map<std::string, std::string> answers = check.answers;
    // Two lines go beyond what Debian 12 asks of a package, and no program of
    // Debian 12 gets a yes for them: control flow integrity needs every object
    // linked in to be marked for CET, and glibc's start files (Scrt1.o, crti.o)
    // are not; stack clash protection shows only in frames over a page, and
    // the viewer has none. Each must still give its known answer, not an error.
    const std::string flow = answers["Control flow integrity"];
    const std::string stackClash = answers["Stack clash protection"];
    EXPECT_TRUE(flow == "yes" || flow == "no, not found!") << check.output;
    EXPECT_TRUE(stackClash == "yes" || stackClash.rfind("unknown, ", 0) == 0) << check.output;
}

// The licence, as /usr/share/doc/viewer/copyright in Debian's machine-readable
// format: its holder and terms are LICENSE's.
TEST_F(Packaged, CarriesTheLicenceInDebiansCopyrightFormat) {
    if (!*sDocs) {
        GTEST_SKIP() << "the build leaves the docs out (VIEWER_INSTALL_DOCS=OFF)";
    }
    const std::string copyright = readFileBytes(sRoot / "usr/share/doc/viewer/copyright");
    const std::string license = readFileBytes(std::string(BuildPaths::sourceDir()) + "/LICENSE");
    const std::string holderLine = "Copyright (c) 2026 The viewer developers\n\n";
    const std::size_t terms = license.find(holderLine);
    ASSERT_NE(terms, std::string::npos) << "LICENSE names no holder:\n" << license;

    const std::string header =
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: viewer\n"
        "\n"
        "Files: *\n"
        "Copyright: 2026 The viewer developers\n"
        "License: Expat\n";
    ASSERT_EQ(copyright.substr(0, header.size()), header) << copyright;
    // The licence's text, a field's continuation: each line indented by one
    // space, an empty line written " .".
    std::string unfolded;
    std::istringstream lines(copyright.substr(header.size()));
    for (std::string line; std::getline(lines, line);) {
        unfolded += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    EXPECT_EQ(unfolded, license.substr(terms + holderLine.size()));
}

// The changelog (with the docs) and the manual page, gzipped with neither name
// nor time: the very bytes `gzip -9n` makes of the committed texts, whenever
// it runs.
TEST_F(Packaged, CarriesTheChangelogAndManualPageGzippedReproducibly) {
    std::vector<std::pair<const char*, const char*>> documents = {
        {"usr/share/man/man1/viewer.1.gz", "packaging/viewer.1"},
    };
    if (*sDocs) {
        documents.emplace_back("usr/share/doc/viewer/changelog.gz", "changelog");
    }
    for (const auto& [packaged, source] : documents) {
        const fs::path text = fs::path(BuildPaths::sourceDir()) / source;
        const ToolRun gzip =
            runTool({"gzip", "-9nc", text.string()}, sScratch->path(), sScratch->path());
        ASSERT_TRUE(succeeded(gzip));
        EXPECT_TRUE(readFileBytes(sRoot / packaged) == gzip.output)
            << packaged << " is not `gzip -9n` of " << source;
        EXPECT_EQ(gunzipped(sRoot / packaged, sScratch->path()), readFileBytes(text)) << packaged;
    }
}

} // namespace
