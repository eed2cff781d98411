#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A command that ran to its end: the line it was given, its wait status and
// what it printed.
struct ToolRun {
    std::vector<std::string> command;
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs `command` (its first word looked up in PATH) in `workingDirectory` to
// its end, in the environment ChildProcess::environmentFor makes of
// `environment`'s NAME=value entries; its output and errors are also kept in `logFolder` as
// NAME.out and NAME.err, NAME being the command's first word (the latest run
// of each). A tool still running after a few minutes (scaled as the tests'
// deadlines are) is killed and reported as not ended.
ToolRun runTool(const std::vector<std::string>& command,
                const std::filesystem::path& workingDirectory,
                const std::filesystem::path& logFolder,
                const std::vector<std::string>& environment = {});
// Success only for an exit with status 0; a failure shows the command, its
// status and what it printed.
::testing::AssertionResult succeeded(const ToolRun& run);
