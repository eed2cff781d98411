#include "events/TerminationRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kConsole[] = {STDOUT_FILENO, STDERR_FILENO};
// Built before any handler runs, which may not format strings.
constexpr const char* kConsoleAgain[] = {"/proc/self/fd/1", "/proc/self/fd/2"};

// A repeat this soon after the request is that request delivered again.
// `timeout` sends its signal to the child and then to its own process group,
// so the child gets it twice within microseconds; a wrapper that passes on a
// terminal's Ctrl+C adds one more as quickly. A person who presses Ctrl+C
// again because the first did not seem to work does so far later: a key
// pressed twice on purpose, or a held key's first repeat (X's repeat delay
// is some 600 ms), is well past a tenth of a second.
constexpr std::int64_t kSameRequestNs = 100'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// How long a request that comes during start-up waits for the event loop.
// Start-up does not wait on the user: exec to the first load's report takes
// some 1.1 s for a model of a million triangles on llvmpipe
// (docs/PERFORMANCE.md), and the loop, which acts on the request as on a close,
// starts right after it. Ten seconds leave that nine times over, for a slower
// machine or a sanitized build, while a start that never comes (a display that
// does not answer, a compositor that never shows the window) still ends well
// before a session manager's own patience runs out (systemd waits 90 s before
// SIGKILL). Under valgrind the committed model's start takes some 4 s, a large
// model's far longer: there a request during start-up may end the program by
// its signal, without the teardown, as a second request would.
constexpr unsigned int kStartDeadlineSeconds = 10;

// Everything the handler touches is set up before it is installed. No
// descriptor is held beforehand: a process short of them (`ulimit -n`) would
// miss it.
volatile std::sig_atomic_t gRequest = 0;
volatile std::sig_atomic_t gRequestsFinal = 0;
volatile std::sig_atomic_t gEventLoopStarted = 0;
timespec gRequestedAt{};
std::atomic<bool> gQuitQueued{false};
struct sigaction gPrevious[2] = {};
bool gInstalled[2] = {false, false};

bool takesOutputNow(int descriptor) {
    pollfd console{descriptor, POLLOUT, 0};
    return poll(&console, 1, 0) == 1 && (console.revents & POLLOUT) != 0;
}

// Puts `path`, opened for writing with `flags`, in place of `descriptor`;
// false if it cannot be opened.
bool replaceWith(int descriptor, const char* path, int flags) {
    const int replacement = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (replacement == -1) {
        return false;
    }
    dup2(replacement, descriptor);
    close(replacement);
    return true;
}

// From the request on, a console write drops what it cannot write at once.
// A pipe or a terminal is opened anew with O_NONBLOCK: the flag is that new
// open's own, so the descriptor the shell shares with us is not changed.
// Where it cannot be opened anew (no /proc, as in some sandboxes), it gives
// way to /dev/null: setting O_NONBLOCK on the shared descriptor would change
// the shell's too. A file or the disk takes what it is given. A socket
// cannot be opened anew; one that takes nothing now gives way to /dev/null.
void stopWaitingForTheConsole() {
    for (int index = 0; index < 2; ++index) {
        const int descriptor = kConsole[index];
        struct stat status = {};
        if (fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode)) {
            continue;
        }
        if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
            if (!replaceWith(descriptor, kConsoleAgain[index], O_NONBLOCK)) {
                replaceWith(descriptor, "/dev/null", 0);
            }
        } else if (!takesOutputNow(descriptor)) {
            replaceWith(descriptor, "/dev/null", 0);
        }
    }
}

// A background job writing to a terminal set `tostop` is stopped by SIGTTOU;
// ignored, the line is written as from the foreground. Only from the
// request on: before it, a job control shell's stop is the user's to give.
void stopStoppingForTheTerminal() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, nullptr);
}

bool isRepeatOfTheRequest() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return false;
    }
    const std::int64_t sinceRequestNs =
        (static_cast<std::int64_t>(now.tv_sec - gRequestedAt.tv_sec) * kNsPerSecond) +
        static_cast<std::int64_t>(now.tv_nsec - gRequestedAt.tv_nsec);
    return sinceRequestNs < kSameRequestNs;
}

void restoreSignal(int index) {
    if (gInstalled[index]) {
        sigaction(kSignals[index], &gPrevious[index], nullptr);
    }
}

void endByTheSignal(int signalNumber) {
    restoreSignal(0);
    restoreSignal(1);
    // Delivered, by the old disposition, once the handler returns.
    static_cast<void>(raise(signalNumber));
}

// SIGALRM: the request has waited the whole deadline for the event loop. An
// alarm that comes once the loop has started (set by a request taken on
// another thread just as it started) comes to nothing: the loop has the
// request in hand, and its teardown must not be cut.
void onStartDeadline(int /*signalNumber*/) {
    const int savedErrno = errno;
    if (gEventLoopStarted == 0) {
        endByTheSignal(gRequest);
    }
    errno = savedErrno;
}

// Neither the program nor its libraries use SIGALRM or alarm() (SDL's timers
// are threads), so it is ours from the first request on. Only then: until a
// request comes, a stray SIGALRM ends the program as it always did.
void startTheStartDeadline() {
    struct sigaction action = {};
    action.sa_handler = onStartDeadline;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    action.sa_flags = 0;
    if (sigaction(SIGALRM, &action, nullptr) == 0) {
        alarm(kStartDeadlineSeconds);
    }
}

void takeRequest(int signalNumber) {
    // CLOCK_MONOTONIC does not fail on Linux; were it to, the zero time left
    // would make any repeat final, as before this window existed.
    static_cast<void>(clock_gettime(CLOCK_MONOTONIC, &gRequestedAt));
    gRequest = signalNumber;
    if (gEventLoopStarted == 0) {
        startTheStartDeadline();
    }
    stopStoppingForTheTerminal();
    stopWaitingForTheConsole();
}

// Only async-signal-safe calls: sigaction, raise, alarm, clock_gettime, fstat,
// open, poll, dup2, close. Both signals are blocked while it runs, so that
// one request's two deliveries do not interleave.
void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    if (gRequest != 0 && isRepeatOfTheRequest()) {
        // The request taken, delivered again: nothing more to do, even once
        // the event loop has ended on it.
    } else if (gRequest != 0 || gRequestsFinal != 0) {
        // Asked twice, or with nothing left to read a request: end now.
        endByTheSignal(signalNumber);
    } else {
        takeRequest(signalNumber);
    }
    errno = savedErrno;
}

// The calling thread's mask, which every thread started after it inherits:
// install() runs before SDL starts any.
void unblockSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signalNumber : kSignals) {
        sigaddset(&signals, signalNumber);
    }
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace

void TerminationRequest::install() {
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    action.sa_flags = 0; // no SA_RESTART: a blocked write returns
    for (int index = 0; index < 2; ++index) {
        if (sigaction(kSignals[index], nullptr, &gPrevious[index]) != 0 ||
            gPrevious[index].sa_handler == SIG_IGN) {
            continue;
        }
        gInstalled[index] = sigaction(kSignals[index], &action, nullptr) == 0;
    }
    // After the handler: one that came while blocked is taken now, as a
    // request that waits for the event loop.
    unblockSignals();
}

bool TerminationRequest::awaitsQuitEvent() {
    return gRequest != 0 && !gQuitQueued.load();
}

void TerminationRequest::quitEventQueued() {
    gQuitQueued.store(true);
}

void TerminationRequest::eventLoopStarts() {
    gEventLoopStarted = 1;
    // Our handler stays on SIGALRM: an alarm already under way as the loop
    // starts comes to nothing.
    alarm(0);
}

void TerminationRequest::makeRequestsFinal() {
    gRequestsFinal = 1;
}
