/*
 * Starts one viewer process in a prepared scratch folder and answers questions about its exit and
 * its console. layOutWorkingFolder runs first, as the constructor launches into a folder that must
 * already be laid out. The constructor turns the options into a ChildProcess::Launch and starts
 * it; after that the waits go to mProcess, while the text readers go to the two console logs. The
 * timeouts of the waits here pass through scaledDeadline.
 */
#include "ViewerRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include "BuildPaths.h"
#include "Deadlines.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace {

// How often the wait for a console line reads the output and checks that the
// viewer still runs: the start-up measurement takes its times from it, so a
// line is seen a millisecond late at most.
constexpr auto kWatchInterval = std::chrono::milliseconds(1);

bool contains(const std::vector<int>& descriptors, int descriptor) {
    return std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end();
}

} // namespace

std::string ViewerRun::modelSource() {
    return std::string(BuildPaths::sourceDir()) + "/" + ViewerFacts::kModelPath;
}

void ViewerRun::layOutWorkingFolder(const Options& options, const ScratchFolder& scratch) {
    if (options.withModel) {
        // One relative path serves on both sides, so the model lies in the scratch folder where it
        // lies in the source tree.
        scratch.copyIn(modelSource(), ViewerFacts::kModelPath);
    }
    // An unset std::function tests false here; calling it would throw std::bad_function_call.
    if (options.prepareFolder) {
        options.prepareFolder(scratch);
    }
}

// The logs are tied to the run's own two files whatever the options say: with output sent to a
// pipe or to outputFile, mOutput finds nothing to read and keyEchoes stays at 0.
ViewerRun::ViewerRun(const Options& options, const ScratchFolder& scratch,
                     const std::vector<std::string>& desktopEnvironment)
    : mStartTimeout(options.startTimeout),
      mReportsSeen(!contains(options.closedDescriptors, STDERR_FILENO) &&
                   !contains(options.stalledDescriptors, STDERR_FILENO)),
      mOutput{scratch.file("stdout.txt"), ViewerFacts::kKeyEchoStart},
      mErrors{scratch.file("stderr.txt"), ViewerFacts::kUnhandledEvent} {
    ChildProcess::Launch launch;
    // With launcher {"valgrind", "-q"}, program "/b/viewer" and argument "a", the command line
    // becomes valgrind -q /b/viewer a, and valgrind is what gets started. Without a launcher the
    // front is the viewer itself; it exists in either case, since a program is pushed
    // unconditionally.
    launch.arguments = options.launcher;
    launch.arguments.push_back(options.program.empty() ? BuildPaths::viewer() : options.program);
    launch.arguments.insert(launch.arguments.end(), options.arguments.begin(),
                            options.arguments.end());
    launch.program = launch.arguments.front();
    // Nothing of the outer session leaks in, nor a forced SDL driver: the
    // desktop's display and its authority file, then the options' entries,
    // each in place of any inherited variable of its name.
    std::vector<std::string> entries = desktopEnvironment;
    entries.insert(entries.end(), options.environment.begin(), options.environment.end());
    const bool driverAsked =
        std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            // True only for a match at position 0: "SDL_VIDEODRIVER=x11" counts,
            // "MY_SDL_VIDEODRIVER=x11" does not.
            return entry.rfind("SDL_VIDEODRIVER=", 0) == 0;
        });
    launch.environment = ChildProcess::environmentFor(entries);
    if (!driverAsked) {
        launch.environment = ChildProcess::without(launch.environment, {"SDL_VIDEODRIVER"});
    }
    launch.workingDirectory = scratch.path().string();
    launch.stdoutPath =
        options.outputFile.empty() ? scratch.file("stdout.txt") : options.outputFile;
    launch.stderrPath = scratch.file("stderr.txt");
    launch.closedDescriptors = options.closedDescriptors;
    launch.stdoutToPipe = options.outputToPipe;
    launch.stalledDescriptors = options.stalledDescriptors;
    launch.pipeCapacity = options.pipeCapacity;
    launch.blockedSignals = options.blockedSignals;
    // Taken before the launch, so that times measured from it include the creation of the process.
    mStartedAt = Clock::now();
    mProcess = std::make_unique<ChildProcess>(launch);
}

std::optional<int> ViewerRun::waitForExit(std::chrono::milliseconds timeout) {
    return mProcess->waitForExit(scaledDeadline(timeout));
}

::testing::AssertionResult ViewerRun::endedWithStatusZero() {
    const std::optional<int> status = waitForExit();
    if (!status.has_value()) {
        return ::testing::AssertionFailure() << "the viewer did not end in time";
    }
    // The status is the raw one of waitpid, so WEXITSTATUS means something only once WIFEXITED
    // holds; a viewer killed by a signal fails on the first test.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return ::testing::AssertionFailure()
               << "the viewer ended with " << ChildProcess::describe(*status);
    }
    return ::testing::AssertionSuccess();
}

std::optional<std::string> ViewerRun::readOutputLine(std::chrono::milliseconds timeout) {
    return mProcess->readOutputLine(scaledDeadline(timeout));
}

std::string ViewerRun::standardOutput() const {
    return mOutput.text();
}

std::string ViewerRun::standardError() const {
    return mErrors.text();
}

std::vector<std::string> ViewerRun::outputLines() const {
    // getline drops the newline and also yields an unfinished last line: "a\nb" gives a and b,
    // "a\n" gives a alone, and empty output gives no lines.
    std::vector<std::string> lines;
    std::istringstream in(standardOutput());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<ViewerRun::Clock::time_point>
ViewerRun::waitForOutputLine(const std::string& start, std::chrono::milliseconds timeout) {
    // A match counts at the very start of the output or right after a newline: for "ready",
    // "x\nready" matches and "not ready" does not. The line need not be complete yet, and one
    // written before the call matches at once.
    const std::string lineStart = "\n" + start;
    const auto deadline = Clock::now() + scaledDeadline(timeout);
    while (true) {
        // Asked first, so that what the viewer wrote before it ended is still read.
        const bool ended = mProcess->hasExited();
        const std::string& output = mOutput.text();
        if (output.rfind(start, 0) == 0 || output.find(lineStart) != std::string::npos) {
            return Clock::now();
        }
        // Tested after the read, so even a zero timeout looks at the output once.
        if (ended || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kWatchInterval);
    }
}
