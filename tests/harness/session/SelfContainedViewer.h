#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The viewer run from a copy in its working folder, with everything it reads
// or writes beside its model there too: in a sanitized build the libraries
// preloaded into it, the sanitizers' suppression files and the folder of
// their reports. A user other than the one who built it, nobody under root,
// may be unable to reach the build tree: a clone under /root, or under a home
// of mode 0700. All is named relative to the working folder, which the viewer
// reaches through its own working directory, even when the folders above it
// (a TMPDIR of mode 0700) are closed to that user.
//
// What to copy and how the sanitizers are set is read from this process's
// environment, which CMake gives every test (cmake/ViewerTests.cmake): the
// copy runs as the build tree's program would, only from elsewhere.
class SelfContainedViewer {
public:
    // The program, from the working folder: ViewerRun::Options::program.
    static constexpr const char* kProgram = "./program/viewer";

    SelfContainedViewer();

    // Copies the program and the files its sanitizers read into the working
    // folder, readable by every user, and makes the report folder, writable
    // by every user.
    void copyInto(const std::filesystem::path& workingFolder) const;
    // NAME=value entries for the viewer that point LD_PRELOAD and the
    // sanitizers' options at the copies and the report folder, and turn
    // Mesa's shader cache off: ViewerRun::Options::environment.
    const std::vector<std::string>& environment() const { return mEnvironment; }
    // Fails, showing them, if the viewer left sanitizer reports in the working
    // folder. Each is also copied into the build's own report folder, whose
    // check after the last test fails on it as on any other process's report.
    ::testing::AssertionResult leftNoReports(const std::filesystem::path& workingFolder) const;

private:
    // Rewrites a sanitizer's options (NAME=value, colon-separated) for the copy.
    void pointAtCopies(const std::string& variable, const std::string& optionList);
    // The copy's name for `source`, which copyInto copies.
    std::string copied(const std::filesystem::path& source);
    // The report folder's name for the sanitizers' log_path.
    std::string reportedHere(const std::filesystem::path& logPath);
    // Copies a report of the run into the build's report folder.
    void passOn(const std::filesystem::path& report, const std::string& runName) const;

    std::vector<std::filesystem::path> mFiles; // copied beside the program
    std::vector<std::string> mEnvironment;
    std::filesystem::path mBuildReports; // empty when the sanitizers report on standard error
};
