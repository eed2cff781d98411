#pragma once

#include "ChildProcess.h"
#include "ConsoleLog.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One run of the viewer's process, as a shell would start it: in a scratch
// working folder (with or without the model file), under a launcher if asked
// (valgrind, prlimit, timeout...), with an environment of its own on top of
// the desktop's, its console going to files (or pipes, or closed), then its
// exit. Its console files are read as they grow (ConsoleLog), so that waits
// on what it writes stay quick however long it runs. It knows nothing of the
// desktop but the environment entries that put a client there.
class ViewerRun {
public:
    using Clock = std::chrono::steady_clock;

    // Options::startTimeout's default, for the viewer run as it is.
    static constexpr auto kStartTimeout = std::chrono::seconds(30);
    static constexpr auto kExitTimeout = std::chrono::seconds(15);

    struct Options {
        // The program to run; empty: the viewer this harness was built with.
        // Another program must behave alike (the bare program the start-up
        // measurement compares the viewer with).
        std::string program;
        bool withModel = true;
        std::vector<std::string> arguments; // after argv[0]
        // NAME=value entries for the viewer, in place of any inherited of
        // that name or the desktop's.
        std::vector<std::string> environment;
        // Lays out the working folder before the viewer starts, after the model copy.
        std::function<void(const ScratchFolder&)> prepareFolder;
        // A program to run the viewer under (valgrind and its options): the
        // viewer's path and arguments follow it on the command line.
        std::vector<std::string> launcher;
        // Standard descriptors the viewer starts with closed (`>&-`). With
        // standard error among them its reports go nowhere, so that nothing
        // waits for them: waitUntilInteractive returns once the window has
        // the focus, and keys are judged by the pictures they draw.
        std::vector<int> closedDescriptors;
        // Standard output into a pipe (readOutputLine) instead of a file.
        bool outputToPipe = false;
        // Standard output into this file (/dev/full) instead of the
        // run's own, which then stays empty; empty: the run's.
        std::string outputFile;
        // Standard output or error into a pipe that nobody reads: a console
        // that takes what the pipe holds, then nothing. With standard error
        // among them, as with it closed, nothing waits for its reports.
        std::vector<int> stalledDescriptors;
        // The capacity of the viewer's pipes, in bytes: a page (4096) fills
        // with some 150 key echoes. 0: the system's default, 64 KiB.
        int pipeCapacity = 0;
        // Signals the viewer starts with blocked, as handed down by its parent.
        std::vector<int> blockedSignals;
        // How long the window may take to appear, and then to handle input:
        // longer for a slow run (under valgrind, after a first build).
        std::chrono::milliseconds startTimeout = kStartTimeout;
    };

    // The model file this harness copies in (withModel).
    static std::string modelSource();
    // Copies the model into the working folder, then lays it out as asked.
    // Called before anything else of the session starts: what a test lays
    // out there (a process waiting on a FIFO, say) is then in place before
    // any X server is.
    static void layOutWorkingFolder(const Options& options, const ScratchFolder& scratch);

    // Starts the program in `scratch` (laid out already), its console files
    // there too; `desktopEnvironment` puts it on its desktop, and the
    // options' entries come after it. Throws std::runtime_error when the
    // program cannot be started.
    ViewerRun(const Options& options, const ScratchFolder& scratch,
              const std::vector<std::string>& desktopEnvironment);

    // Just before the program was started (posix_spawn).
    Clock::time_point startedAt() const { return mStartedAt; }
    std::chrono::milliseconds startTimeout() const { return mStartTimeout; }
    // False when standard error is closed or stalled: its reports then never come.
    bool reportsSeen() const { return mReportsSeen; }

    void signal(int signalNumber) { mProcess->signal(signalNumber); }
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kExitTimeout);
    // Waits for the viewer to end; success only for a normal exit with status 0.
    ::testing::AssertionResult endedWithStatusZero();
    pid_t pid() const { return mProcess->pid(); }
    bool hasExited() { return mProcess->hasExited(); }
    // Resident memory now.
    std::optional<long> residentKib() { return mProcess->residentKib(); }

    // With outputToPipe: the next line of standard output, or nothing if it
    // did not come within `timeout`.
    std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout);
    void closeOutputPipe() { mProcess->closeOutputPipe(); }
    std::string standardOutput() const;
    std::string standardError() const;
    std::vector<std::string> outputLines() const;
    // Waits for a line of standard output that begins with `start`; the moment
    // it was seen, or nothing if the viewer ended or the timeout passed first.
    std::optional<Clock::time_point> waitForOutputLine(const std::string& start,
                                                       std::chrono::milliseconds timeout);
    // The reports of unhandled events on standard error so far.
    int unhandledEventReports() const { return mErrors.count(); }
    // The key echoes on standard output so far.
    int keyEchoes() const { return mOutput.count(); }

private:
    std::unique_ptr<ChildProcess> mProcess;
    std::chrono::milliseconds mStartTimeout;
    bool mReportsSeen;
    Clock::time_point mStartedAt;
    // Read as they grow. Reading on changes nothing the run shows, so the
    // const readers may do it too.
    mutable ConsoleLog mOutput;
    mutable ConsoleLog mErrors;
};
