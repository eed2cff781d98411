#include "SelfContainedViewer.h"

#include "BuildPaths.h"
#include "FileBytes.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFolder = "program";
constexpr const char* kReportFolder = "sanitizer-reports";
// The sanitizers' option strings: ASan's runtime reads LSAN_OPTIONS as well,
// and a common option given there wins over ASAN_OPTIONS, so each is rewritten.
constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};
constexpr const char* kSuppressionsOption = "suppressions";
constexpr const char* kLogOption = "log_path";

constexpr fs::perms kRunnableByAll = fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec;

std::vector<std::string> split(const std::string& text, const std::string& separators) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, from), text.size());
        if (end > from) {
            parts.push_back(text.substr(from, end - from));
        }
        from = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

// The working folder's own name, unique among the tests' scratch folders,
// whether or not its path ends with a separator.
std::string nameOf(const fs::path& folder) {
    return folder.has_filename() ? folder.filename().string()
                                 : folder.parent_path().filename().string();
}

// The files in `folder`, in order; none when there is no such folder (the
// copy was never made).
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code none;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, none)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

SelfContainedViewer::SelfContainedViewer() {
    mFiles.emplace_back(BuildPaths::viewer());
    // The tests give Mesa's shader cache a folder in the build tree, and
    // without one Mesa takes the home the password database names: either may
    // be out of reach, and a cache made for one run serves nothing.
    mEnvironment.emplace_back("MESA_SHADER_CACHE_DISABLE=true");
    // The loader takes colons and blanks alike between preloaded libraries.
    if (const char* preload = std::getenv("LD_PRELOAD")) {
        std::vector<std::string> copies;
        for (const std::string& library : split(preload, ": ")) {
            copies.push_back(copied(library));
        }
        mEnvironment.push_back("LD_PRELOAD=" + joined(copies, ':'));
    }
    for (const char* name : kSanitizerOptions) {
        if (const char* value = std::getenv(name)) {
            pointAtCopies(name, value);
        }
    }
}

void SelfContainedViewer::pointAtCopies(const std::string& variable,
                                        const std::string& optionList) {
    std::vector<std::string> options = split(optionList, ":");
    for (std::string& option : options) {
        const std::size_t equals = option.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        if (name == kSuppressionsOption) {
            option.replace(equals + 1, std::string::npos, copied(value));
        } else if (name == kLogOption) {
            option.replace(equals + 1, std::string::npos, reportedHere(value));
        }
    }
    mEnvironment.push_back(variable + "=" + joined(options, ':'));
}

std::string SelfContainedViewer::reportedHere(const fs::path& logPath) {
    if (!logPath.has_parent_path()) {
        return logPath.string(); // "stderr" or "stdout": no files to move
    }
    if (mBuildReports.empty()) {
        mBuildReports = logPath.parent_path();
    }
    return std::string("./") + kReportFolder + "/" + logPath.filename().string();
}

std::string SelfContainedViewer::copied(const fs::path& source) {
    if (std::find(mFiles.begin(), mFiles.end(), source) == mFiles.end()) {
        mFiles.push_back(source);
    }
    return std::string("./") + kProgramFolder + "/" + source.filename().string();
}

void SelfContainedViewer::copyInto(const fs::path& workingFolder) const {
    const fs::path programFolder = workingFolder / kProgramFolder;
    fs::create_directories(programFolder);
    fs::permissions(programFolder, kRunnableByAll);
    // Whatever the umask of the clone made of them.
    for (const fs::path& file : mFiles) {
        const fs::path copy = programFolder / file.filename();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, kRunnableByAll);
    }
    const fs::path reports = workingFolder / kReportFolder;
    fs::create_directories(reports);
    fs::permissions(reports, fs::perms::all);
}

::testing::AssertionResult SelfContainedViewer::leftNoReports(const fs::path& workingFolder) const {
    const std::vector<fs::path> reports = filesIn(workingFolder / kReportFolder);
    if (reports.empty()) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream texts;
    for (const fs::path& report : reports) {
        texts << "-- " << report.string() << "\n" << readFileBytes(report);
        passOn(report, nameOf(workingFolder));
    }
    return ::testing::AssertionFailure()
           << reports.size() << " sanitizer report(s) from the viewer:\n"
           << texts.str();
}

void SelfContainedViewer::passOn(const fs::path& report, const std::string& runName) const {
    if (mBuildReports.empty()) {
        return;
    }
    // Named after the run as well: another process of the build may have had
    // the same process id.
    std::error_code ignored; // the report fails its test all the same
    fs::copy_file(report, mBuildReports / (report.filename().string() + "." + runName), ignored);
}
