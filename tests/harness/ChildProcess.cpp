/*
 * Starts a program with posix_spawnp under controlled descriptors, signals, directory and
 * environment, then watches it until it is reaped. The constructor records the child's set-up in
 * SpawnActions and SpawnAttributes, spawns, and keeps the reading ends of the pipes it made. From
 * then on mPid and mStatus carry the state: signal, stop, waitForExit and residentKib go through
 * reapIfEnded, which stores the wait status once. The static functions build environment lists for
 * a launch and put a wait status into words.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Fine enough for the start-up measurement to time an exit to the millisecond.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged until the spawn call has returned.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    // The exec family finds the end of argv and envp by this null pointer, hence the one extra
    // place reserved.
    pointers.push_back(nullptr);
    return pointers;
}

// A list of steps the child carries out between its creation and the exec, in the order they were
// added; adding one changes nothing in this process. Copying is barred because two owners would
// destroy the same list twice.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&mActions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&mActions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // An empty path adds no step, so the child keeps this process's own descriptor of that number.
    void openOutput(int fd, const std::string& path) {
        if (path.empty()) {
            return;
        }
        posix_spawn_file_actions_addopen(&mActions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    // The add function copies the path, so the temporary string made from a literal may die before
    // the spawn.
    void openInput(int fd, const std::string& path) {
        posix_spawn_file_actions_addopen(&mActions, fd, path.c_str(), O_RDONLY, 0);
    }
    void close(int fd) { posix_spawn_file_actions_addclose(&mActions, fd); }
    void closeFrom(int fd) { posix_spawn_file_actions_addclosefrom_np(&mActions, fd); }
    void duplicate(int from, int to) { posix_spawn_file_actions_adddup2(&mActions, from, to); }
    void changeDirectory(const std::string& path) {
        posix_spawn_file_actions_addchdir_np(&mActions, path.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &mActions; }

private:
    posix_spawn_file_actions_t mActions{};
};

// SIGINT and SIGTERM start at their default dispositions, as from an
// interactive shell, even where ours are ignored (a script's background job
// ignores SIGINT): what a test sees of them is the program's own doing. The
// signal mask is `blocked` alone, whatever ours is.
class SpawnAttributes {
public:
    explicit SpawnAttributes(const std::vector<int>& blocked) {
        posix_spawnattr_init(&mAttributes);
        sigset_t defaulted;
        sigemptyset(&defaulted);
        sigaddset(&defaulted, SIGINT);
        sigaddset(&defaulted, SIGTERM);
        posix_spawnattr_setsigdefault(&mAttributes, &defaulted);
        sigset_t mask;
        sigemptyset(&mask);
        for (const int signalNumber : blocked) {
            sigaddset(&mask, signalNumber);
        }
        posix_spawnattr_setsigmask(&mAttributes, &mask);
        // Without these flags posix_spawn ignores both signal sets stored above.
        posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&mAttributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &mAttributes; }

private:
    posix_spawnattr_t mAttributes{};
};

bool contains(const std::vector<int>& descriptors, int descriptor) {
    return std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end();
}

// A pipe whose two ends the program does not inherit: the writing end reaches
// it only as the standard output it is duplicated to.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
};

// `capacity` in bytes, or 0 for the system's default.
Pipe openPipe(int capacity) {
    int ends[2] = {-1, -1};
    // O_CLOEXEC marks both ends to close at exec, but the copy that dup2 makes for the child does
    // not carry the mark, so that copy alone survives.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    if (capacity > 0 && fcntl(ends[1], F_SETPIPE_SZ, capacity) < 0) {
        // Saved first, since the two close calls may overwrite errno before the message is built.
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::runtime_error("cannot make a pipe of " + std::to_string(capacity) +
                                 " bytes: " + std::strerror(error));
    }
    return {ends[0], ends[1]};
}

// Closes every descriptor above the standard three but `kept`, which the
// program inherits on the same numbers.
void closeAllBut(SpawnActions& actions, std::vector<int> kept) {
    // Sorted, so that one upward pass finds the gaps. With 7 and 5 kept: 3 and 4 are closed, then
    // 6, then everything from 8 up.
    std::sort(kept.begin(), kept.end());
    int next = STDERR_FILENO + 1;
    for (int fd : kept) {
        for (; next < fd; ++next) {
            actions.close(next);
        }
        next = fd + 1;
    }
    actions.closeFrom(next);
}

} // namespace

ChildProcess::ChildProcess(const Launch& launch) {
    SpawnActions actions;
    const std::vector<int>& closed = launch.closedDescriptors;
    // For each standard descriptor the first match wins: closed, then stalled, then the pipe
    // (standard output alone), then a file.
    if (contains(closed, STDIN_FILENO)) {
        actions.close(STDIN_FILENO);
    } else {
        actions.openInput(STDIN_FILENO, "/dev/null");
    }
    Pipe output;
    std::vector<Pipe> stalled;
    // Nothing in this class reads a stalled pipe: its reading end just stays open, so a program
    // writing to it blocks once the pipe is full instead of getting SIGPIPE.
    const auto stall = [&](int fd) {
        stalled.push_back(openPipe(launch.pipeCapacity));
        actions.duplicate(stalled.back().writeEnd, fd);
    };
    if (contains(closed, STDOUT_FILENO)) {
        actions.close(STDOUT_FILENO);
    } else if (contains(launch.stalledDescriptors, STDOUT_FILENO)) {
        stall(STDOUT_FILENO);
    } else if (launch.stdoutToPipe) {
        output = openPipe(launch.pipeCapacity);
        actions.duplicate(output.writeEnd, STDOUT_FILENO);
    } else {
        actions.openOutput(STDOUT_FILENO, launch.stdoutPath);
    }
    if (contains(closed, STDERR_FILENO)) {
        actions.close(STDERR_FILENO);
    } else if (contains(launch.stalledDescriptors, STDERR_FILENO)) {
        stall(STDERR_FILENO);
    } else {
        actions.openOutput(STDERR_FILENO, launch.stderrPath);
    }
    // Must follow the duplications, since the closing steps also take the pipe ends they copy
    // from.
    closeAllBut(actions, launch.inheritedDescriptors);
    if (!launch.workingDirectory.empty()) {
        // Comes after the output files are opened, so their relative paths start from this
        // process's directory. A relative program path with a slash in it starts from the new one.
        actions.changeDirectory(launch.workingDirectory);
    }
    // Copies, because argv and envp need writable char pointers and `launch` is const. The
    // arguments are passed as they stand, so the first of them is the program's argv[0].
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = launch.environment;
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    const SpawnAttributes attributes(launch.blockedSignals);
    const int error = posix_spawnp(&mPid, launch.program.c_str(), actions.get(), attributes.get(),
                                   argv.data(), envp.data());
    // While this process held a writing end, reading would never meet the end of the output, even
    // after the program had exited. Closing before the error check covers a failed start too.
    if (output.writeEnd != -1) {
        ::close(output.writeEnd);
        mOutputPipe = output.readEnd;
    }
    for (const Pipe& pipe : stalled) {
        ::close(pipe.writeEnd);
        mStalledPipes.push_back(pipe.readEnd);
    }
    // posix_spawnp returns its error number rather than setting errno. The destructor does not run
    // for a constructor that throws, so the reading ends are closed here.
    if (error != 0) {
        closeOutputPipe();
        closeStalledPipes();
        mPid = -1;
        throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    stop(SIGKILL, std::chrono::milliseconds(5000));
    closeOutputPipe();
    closeStalledPipes();
}

void ChildProcess::signal(int signalNumber) {
    // Reaping first keeps the signal from a process number already given up, and from -1, which
    // kill would take as every process it may signal. A child that ends just after the check still
    // holds its number until it is waited for.
    if (!hasExited()) {
        ::kill(mPid, signalNumber);
    }
}

// True means there is nothing left to wait for: the status is stored, no process is owned, or the
// system knows no such child (ECHILD). In the last two cases mStatus can be empty.
bool ChildProcess::reapIfEnded() {
    if (mStatus.has_value() || mPid <= 0) {
        return true;
    }
    int status = 0;
    const pid_t result = ::waitpid(mPid, &status, WNOHANG);
    if (result == mPid) {
        mStatus = status;
        return true;
    }
    return result < 0 && errno == ECHILD;
}

bool ChildProcess::hasExited() {
    return reapIfEnded();
}

// The check comes before the deadline, so a zero timeout still notices a program that has ended.
// An empty result means a timeout, or an end whose status could not be had.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reapIfEnded()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return mStatus;
}

// The grace period can be spent twice, once after the signal and once after SIGKILL: the
// destructor's 5000 ms may take up to 10 seconds.
void ChildProcess::stop(int signalNumber, std::chrono::milliseconds grace) {
    if (hasExited()) {
        return;
    }
    ::kill(mPid, signalNumber);
    if (!waitForExit(grace).has_value()) {
        ::kill(mPid, SIGKILL);
        waitForExit(grace);
    }
}

// Gives up ownership: with mPid at -1 the destructor neither kills nor waits, and reaping falls to
// the caller.
pid_t ChildProcess::release() {
    const pid_t pid = mPid;
    mPid = -1;
    return pid;
}

std::optional<long> ChildProcess::residentKib() {
    if (hasExited()) {
        return std::nullopt;
    }
    std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            return std::stol(line.substr(6)); // "VmRSS:    84628 kB"
        }
    }
    return std::nullopt;
}

// One deadline covers the whole line, not each byte. On a timeout or at the end of the output, the
// part of a line read so far is dropped.
std::optional<std::string> ChildProcess::readOutputLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (mOutputPipe != -1) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{mOutputPipe, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        // One byte at a time: what follows the line stays in the pipe.
        char byte = 0;
        if (::read(mOutputPipe, &byte, 1) != 1) {
            return std::nullopt;
        }
        if (byte == '\n') {
            return line;
        }
        line += byte;
    }
    return std::nullopt;
}

void ChildProcess::closeOutputPipe() {
    if (mOutputPipe != -1) {
        ::close(mOutputPipe);
        mOutputPipe = -1;
    }
}

void ChildProcess::closeStalledPipes() {
    for (int readEnd : mStalledPipes) {
        ::close(readEnd);
    }
    mStalledPipes.clear();
}

std::vector<std::string> ChildProcess::currentEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    return environment;
}

std::vector<std::string> ChildProcess::environmentFor(const std::vector<std::string>& entries) {
    std::vector<std::string> names = {"XDG_RUNTIME_DIR", "HOME",     "DISPLAY",
                                      "WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
                                      "XAUTHORITY"};
    for (const std::string& entry : entries) {
        // "HOME=/tmp/a" yields "HOME". Removing the inherited entry before the new one is appended
        // leaves no two values for one name.
        names.push_back(entry.substr(0, entry.find('=')));
    }
    std::vector<std::string> environment = without(currentEnvironment(), names);
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

std::vector<std::string> ChildProcess::without(std::vector<std::string> environment,
                                               const std::vector<std::string>& names) {
    const auto named = [&names](const std::string& entry) {
        return std::any_of(names.begin(), names.end(), [&entry](const std::string& name) {
            // The "=" is part of the comparison, so "HOME" matches "HOME=/root" but not
            // "HOMEPAGE=x".
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
    };
    environment.erase(std::remove_if(environment.begin(), environment.end(), named),
                      environment.end());
    return environment;
}

// Takes the raw status from waitpid, not an exit code: on Linux 256 reads "exit status 1" and 9
// reads "killed by signal 9".
std::string ChildProcess::describe(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    if (WIFSIGNALED(waitStatus)) {
        return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
    }
    return "wait status " + std::to_string(waitStatus);
}
