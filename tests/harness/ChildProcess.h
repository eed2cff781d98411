#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program started with posix_spawn in a folder of our choosing, with its
// standard output and error sent to files or pipes, or shared with ours. The destructor kills and
// reaps a child that is still running, so no test leaves one behind.
class ChildProcess {
public:
    struct Launch {
        std::string program;                  // looked up in PATH when it has no slash
        std::vector<std::string> arguments;   // argv, argv[0] included
        std::vector<std::string> environment; // NAME=value entries
        std::string workingDirectory;         // empty: the test's own
        std::string stdoutPath = "/dev/null"; // empty: our own standard output
        std::string stderrPath = "/dev/null"; // empty: our own standard error
        // Standard descriptors (0, 1, 2) the program starts with closed, as
        // after `>&-`; they take precedence over the paths above.
        std::vector<int> closedDescriptors;
        // Standard output into a pipe that readOutputLine reads, in place of stdoutPath.
        bool stdoutToPipe = false;
        // Standard output or error (1, 2) into a pipe that nobody reads, in
        // place of its path: a console that takes what the pipe holds, then
        // nothing, as a terminal stopped with Ctrl+S.
        std::vector<int> stalledDescriptors;
        // The capacity of the program's pipes, standard output's and the
        // stalled ones, in bytes (F_SETPIPE_SZ); 0: the system's default, 64 KiB.
        int pipeCapacity = 0;
        // Descriptors above the standard three that the program inherits from
        // us; any other is closed in it, as CTest's own are, so that it starts
        // as from a shell.
        std::vector<int> inheritedDescriptors;
        // Signals the program starts with blocked, as a parent's mask is
        // handed down through exec (a launcher that blocks SIGTERM for
        // itself); none otherwise.
        std::vector<int> blockedSignals;
    };

    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return mPid; }
    void signal(int signalNumber);
    bool hasExited();
    // The wait status once the child has ended, or nothing if it is still running
    // when the timeout expires.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Ends the child for good: the signal, then SIGKILL if it is still there after grace.
    void stop(int signalNumber, std::chrono::milliseconds grace);
    // Leaves the child running when this object goes, for good: the caller
    // takes charge of ending it. Returns its process id.
    pid_t release();
    // Its resident memory now (VmRSS), or nothing once it has ended.
    std::optional<long> residentKib();

    // With stdoutToPipe: the next line the program wrote, without its newline;
    // nothing if none came in time or the pipe is closed.
    std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout);
    // Closes our end of the pipe, as a reader that goes away does.
    void closeOutputPipe();

    static std::vector<std::string> currentEnvironment();
    // The environment of a program a test starts: ours without a desktop
    // session's variables (XDG_RUNTIME_DIR, HOME, DISPLAY, WAYLAND_DISPLAY,
    // SWAYSOCK, DBUS_SESSION_BUS_ADDRESS, XAUTHORITY), so that the program
    // sees a session only where the test gives it one, then `entries`
    // (NAME=value), each in place of any variable of its name. Whatever the
    // test itself runs in (a developer's desktop, a packager's build with a
    // private XDG_RUNTIME_DIR and a HOME that does not exist) does not reach
    // the program by accident. A display of the test's own comes with its
    // authority file (XDisplayAccess::environment): the user's XAUTHORITY
    // holds no cookie of it.
    static std::vector<std::string> environmentFor(const std::vector<std::string>& entries);
    // `environment` without the named variables.
    static std::vector<std::string> without(std::vector<std::string> environment,
                                            const std::vector<std::string>& names);
    // "exit status 3", "killed by signal 9": for failure messages.
    static std::string describe(int waitStatus);

private:
    bool reapIfEnded();
    void closeStalledPipes();

    pid_t mPid = -1;
    int mOutputPipe = -1; // our reading end
    // Our reading ends of the stalled pipes, held open and never read, so
    // that the program's writes wait rather than fail.
    std::vector<int> mStalledPipes;
    std::optional<int> mStatus;
};
