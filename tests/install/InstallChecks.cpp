/*
 * Supplies what install tests compare and check: the list of files an install should hold, the
 * files a folder really holds, and readings of a desktop entry, a PNG and a program's hardening.
 * The answer from installsDocs suits the flag of installedFiles, whose list is in the same sorted
 * order as that of regularFilesUnder, so the two compare directly. A desktop entry is parsed once
 * into a map, which the path check and the launch options then read through one lookup. The
 * functions share no changing state except on disk, where every BuildScratch lives under one
 * common folder.
 */
#include "InstallChecks.h"

#include "BuildPaths.h"
#include "FileBytes.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace InstallChecks {

namespace {

// The folder of the builds that the tests make in this build folder.
const std::filesystem::path kBuildScratchFolder =
    std::filesystem::path(BuildPaths::buildDir()) / "tests/install/scratch";

// What CMake's if() takes as true, of the values an option may hold.
bool isTrueForCMake(std::string value) {
    // Upper case first, so that "on" and "Yes" match too. The lambda takes unsigned char because
    // toupper is undefined for negative values.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (value == "ON" || value == "TRUE" || value == "YES" || value == "Y") {
        return true;
    }
    // A number counts only if it is the whole value and not zero: "1" is true, "0" is false, and
    // "OFF" or "1x" leave text at `end` and are false.
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    return !value.empty() && *end == '\0' && number != 0;
}

} // namespace

std::filesystem::path installedBuild() {
    // A variable set to nothing counts as unset.
    const char* named = std::getenv("VIEWER_INSTALLED_BUILD");
    return named != nullptr && *named != '\0' ? named : BuildPaths::buildDir();
}

// Gives nothing when the cache cannot be read or has no such BOOL entry, which is not the same
// answer as false.
std::optional<bool> installsDocs(const std::filesystem::path& build) {
    std::ifstream cache(build / "CMakeCache.txt");
    const std::string entry = "VIEWER_INSTALL_DOCS:BOOL=";
    for (std::string line; std::getline(cache, line);) {
        if (line.rfind(entry, 0) == 0) {
            return isTrueForCMake(line.substr(entry.size()));
        }
    }
    return std::nullopt;
}

std::vector<std::string> installedFiles(bool withDocs) {
    std::vector<std::string> files = {
        "bin/viewer",
        "share/applications/viewer.desktop",
        "share/icons/hicolor/128x128/apps/viewer.png",
        "share/icons/hicolor/32x32/apps/viewer.png",
        "share/icons/hicolor/48x48/apps/viewer.png",
        "share/icons/hicolor/64x64/apps/viewer.png",
        "share/man/man1/viewer.1.gz",
        "share/viewer/fichiers3DS/greek_sculpture.3ds",
    };
    if (withDocs) {
        // Index 2 falls between share/applications and share/icons, which keeps the list sorted.
        files.insert(files.begin() + 2,
                     {"share/doc/viewer/changelog.gz", "share/doc/viewer/copyright"});
    }
    return files;
}

// Empties whatever an earlier run left under this name, so two scratches alive at once need
// different names.
BuildScratch::BuildScratch(const std::string& name) : mPath(kBuildScratchFolder / name) {
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
}

BuildScratch::~BuildScratch() {
    if (!mKeep) {
        // The overloads taking an error code keep a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
        std::filesystem::remove(kBuildScratchFolder, ignored); // when no other is left in it
    }
}

// Looks beside the running executable itself, so the working directory does not matter.
std::filesystem::path siblingTestProgram(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// A failed gzip gives the empty string, just as an empty file does.
std::string gunzipped(const std::filesystem::path& file, const std::filesystem::path& logFolder) {
    const ToolRun gunzip = runTool({"gzip", "-dc", file.string()}, logFolder, logFolder);
    return gunzip.status == 0 ? gunzip.output : "";
}

std::vector<std::string> regularFilesUnder(const std::filesystem::path& root) {
    std::vector<std::string> files;
    std::error_code error;
    // A root that cannot be opened gives an empty list; an error further on ends the walk with the
    // files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            files.push_back(std::filesystem::relative(it->path(), root).string());
        }
    }
    // Directory iteration has no set order.
    std::sort(files.begin(), files.end());
    return files;
}

DesktopEntry readDesktopEntry(const std::filesystem::path& path) {
    DesktopEntry entry;
    std::ifstream in(path);
    std::string group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            group = line;
            continue;
        }
        // Splits at the first '=', so a value may hold others: "Exec=/bin/a b=c" gives "Exec" and
        // "/bin/a b=c". Keys of other groups are dropped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (group == "[Desktop Entry]" && equals != std::string::npos) {
            entry[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return entry;
}

std::string field(const DesktopEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    // A missing key reads as empty, which startsByAbsolutePaths then rejects as not absolute.
    return found == entry.end() ? "" : found->second;
}

::testing::AssertionResult passesDesktopFileValidate(const std::filesystem::path& path,
                                                     const std::filesystem::path& scratch) {
    const ToolRun validate = runTool({"desktop-file-validate", path.string()}, scratch, scratch);
    const ::testing::AssertionResult ran = succeeded(validate);
    if (!ran) {
        return ran;
    }
    // Success is not enough: anything printed, even a mere warning, fails the check.
    if (!validate.output.empty() || !validate.errors.empty()) {
        return ::testing::AssertionFailure()
               << "desktop-file-validate " << path.string() << " printed:\n"
               << validate.output << validate.errors;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startsByAbsolutePaths(const DesktopEntry& entry) {
    for (const char* key : {"Exec", "Path"}) {
        if (!std::filesystem::path(field(entry, key)).is_absolute()) {
            return ::testing::AssertionFailure()
                   << key << "=" << field(entry, key) << " is not an absolute path";
        }
    }
    return ::testing::AssertionSuccess();
}

std::optional<PngSize> pngSize(const std::filesystem::path& path) {
    png_image image{};
    // libpng refuses an image whose version is not set beforehand.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return std::nullopt;
    }
    const PngSize size{static_cast<int>(image.width), static_cast<int>(image.height)};
    // Beginning the read has allocated libpng's state; the size is known from the header, so the
    // pixels are never decoded.
    png_image_free(&image);
    return size;
}

ViewerSession::Options launchedFromEntry(const DesktopEntry& entry,
                                         const std::filesystem::path& root) {
    // Joining an absolute path to `root` would discard `root`, hence relative_path: with root
    // /tmp/r, "/usr/bin/viewer" becomes "/tmp/r/usr/bin/viewer".
    const auto inRoot = [&root](const std::string& absolute) {
        return (root / std::filesystem::path(absolute).relative_path()).string();
    };
    ViewerSession::Options options;
    options.run.withModel = false; // the session's own folder is not where the viewer runs
    // The whole Exec value is taken as the program's path, so it must carry no arguments.
    options.run.program = inRoot(field(entry, "Exec"));
    // env(1) changes folder and then becomes the program, as a menu starts
    // it: the process the session watches is the viewer itself.
    options.run.launcher = {"env", "--chdir=" + inRoot(field(entry, "Path"))};
    return options;
}

HardeningCheck hardeningCheck(const std::filesystem::path& program,
                              const std::filesystem::path& scratch) {
    const ToolRun run = runTool({"hardening-check", program.string()}, scratch, scratch);
    HardeningCheck check;
    check.output = run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        // Answers are the lines indented by a space: " Stack protected: yes" has its colon at 16,
        // giving the key "Stack protected" and the answer "yes". The exit status is not consulted
        // here.
        if (line.rfind(' ', 0) == 0 && colon != std::string::npos) {
            check.answers[line.substr(1, colon - 1)] = line.substr(colon + 2);
        }
    }
    return check;
}

::testing::AssertionResult yesToDebiansFive(const HardeningCheck& check) {
    for (const char* feature :
         {"Position Independent Executable", "Stack protected", "Fortify Source functions",
          "Read-only relocations", "Immediate binding"}) {
        const auto answer = check.answers.find(feature);
        // Only the start is compared, so "yes" followed by details passes; a feature with no
        // answer fails like a "no".
        if (answer == check.answers.end() || answer->second.rfind("yes", 0) != 0) {
            return ::testing::AssertionFailure()
                   << feature << ": "
                   << (answer == check.answers.end() ? "no answer" : answer->second) << "\n"
                   << check.output;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace InstallChecks
