/*
 * Runs a command to its end or its deadline and gathers what it left for a test to assert on.
 * Output goes to log files while the tool runs and is read back once the child is gone, so both
 * the caller and the log folder have it. The wait status then decides the assertion, and -1 stands
 * for a run that timed out.
 */
#include "ToolRun.h"

#include "ChildProcess.h"
#include "Deadlines.h"
#include "FileBytes.h"

#include <chrono>

namespace {

// Bounds a tool that hangs; installing, packaging and asking a server take seconds.
constexpr auto kToolTimeout = std::chrono::minutes(5);

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

} // namespace

ToolRun runTool(const std::vector<std::string>& command,
                const std::filesystem::path& workingDirectory,
                const std::filesystem::path& logFolder,
                const std::vector<std::string>& environment) {
    // The command must have at least one word. Folders are dropped from the log name, so
    // /usr/bin/cmake logs to cmake.out and cmake.err.
    const std::string name = std::filesystem::path(command.front()).filename().string();
    ChildProcess::Launch launch;
    launch.program = command.front();
    // The whole command is passed, as the argument list includes the program's own name.
    launch.arguments = command;
    launch.environment = ChildProcess::environmentFor(environment);
    launch.workingDirectory = workingDirectory.string();
    launch.stdoutPath = (logFolder / (name + ".out")).string();
    launch.stderrPath = (logFolder / (name + ".err")).string();
    ToolRun run;
    run.command = command;
    {
        // The inner scope ends the child before its files are read, so a killed tool's partial
        // output is still reported.
        ChildProcess tool(launch);
        run.status = tool.waitForExit(scaledDeadline(kToolTimeout)).value_or(-1);
    } // a tool still running is killed here
    run.output = readFileBytes(launch.stdoutPath);
    run.errors = readFileBytes(launch.stderrPath);
    return run;
}

::testing::AssertionResult succeeded(const ToolRun& run) {
    if (run.status == 0) {
        return ::testing::AssertionSuccess();
    }
    const std::string ending = run.status == -1
                                   ? "did not end in time"
                                   : "ended with " + ChildProcess::describe(run.status);
    return ::testing::AssertionFailure()
           << joined(run.command) << " " << ending << "\n--- its output:\n"
           << run.output << "--- its errors:\n"
           << run.errors;
}
