#pragma once

#include "ToolRun.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the install and package tests share: running the tools that install,
// package and inspect, reading what they made, and starting an installed
// viewer the way its desktop entry says.
namespace InstallChecks {

// The build folder these tests install and package: the one the environment
// names in VIEWER_INSTALLED_BUILD (the packager's build, on which
// PackagerBuildTest runs them), else this one.
std::filesystem::path installedBuild();
// Whether the build at `build` installs the licence and the changelog: its
// VIEWER_INSTALL_DOCS, as its CMakeCache.txt holds it; nothing when that has
// no such entry.
std::optional<bool> installsDocs(const std::filesystem::path& build);

// Every file an install puts under its prefix, relative to it, sorted; the
// package holds the same under usr/, and nothing else. The licence and the
// changelog are among them when the build installs its docs.
std::vector<std::string> installedFiles(bool withDocs);
// The desktop entry, relative to the prefix.
constexpr const char* kEntry = "share/applications/viewer.desktop";

// Running the tools (ToolRun.h), as the install tests name them.
using ::runTool;
using ::succeeded;
using ::ToolRun;

// What `gzip -dc FILE` prints; empty when it fails.
std::string gunzipped(const std::filesystem::path& file, const std::filesystem::path& logFolder);

// The regular files under `root`, as paths relative to it, sorted.
std::vector<std::string> regularFilesUnder(const std::filesystem::path& root);

// The keys and values of a desktop entry's [Desktop Entry] group; empty when
// the file cannot be read.
using DesktopEntry = std::map<std::string, std::string>;
DesktopEntry readDesktopEntry(const std::filesystem::path& path);
// The value of `key` in the entry; empty when the entry has no such key.
std::string field(const DesktopEntry& entry, const std::string& key);
// desktop-file-validate, run in `scratch`, passes the entry at `path` and finds
// neither an error nor a warning to print.
::testing::AssertionResult passesDesktopFileValidate(const std::filesystem::path& path,
                                                     const std::filesystem::path& scratch);
// The entry's Exec= and Path= are absolute paths, as launchedFromEntry needs.
::testing::AssertionResult startsByAbsolutePaths(const DesktopEntry& entry);

// A PNG file's width and height, as libpng reads them; nothing if it is not one.
struct PngSize {
    int width, height;
};
std::optional<PngSize> pngSize(const std::filesystem::path& path);

// What hardening-check says of `program`, run in `scratch`: each line's
// feature and answer (" Immediate binding: yes"), and its whole output.
struct HardeningCheck {
    std::map<std::string, std::string> answers;
    std::string output;
};
HardeningCheck hardeningCheck(const std::filesystem::path& program,
                              const std::filesystem::path& scratch);
// Yes to each of the five features Debian 12's flags (dpkg-buildflags) give a
// package: PIE, the stack protector, fortified functions, read-only
// relocations and immediate binding.
::testing::AssertionResult yesToDebiansFive(const HardeningCheck& check);

// A folder of a fixed name in this build folder, for a build that a test
// makes: emptied when made, and removed with everything in it when the object
// goes, unless keep() was called. At the same path at every run, the build's
// compile lines are the same, and a compiler cache recognises them.
class BuildScratch {
public:
    explicit BuildScratch(const std::string& name);
    ~BuildScratch();
    BuildScratch(const BuildScratch&) = delete;
    BuildScratch& operator=(const BuildScratch&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    void keep() { mKeep = true; }

private:
    std::filesystem::path mPath;
    bool mKeep = false;
};

// The test program `name`, built beside the one running.
std::filesystem::path siblingTestProgram(const std::string& name);

// Options that start the viewer as a desktop menu does from `entry`: the
// program of Exec= in the working folder of Path=, both absolute paths (the
// tests check them first), taken inside `root`: an unpacked package's root,
// or "/" for an installed tree. The viewer's console still goes to the
// session's scratch folder.
ViewerSession::Options launchedFromEntry(const DesktopEntry& entry,
                                         const std::filesystem::path& root = "/");

} // namespace InstallChecks
