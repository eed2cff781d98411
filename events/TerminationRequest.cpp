#include "events/TerminationRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kConsole[] = {STDOUT_FILENO, STDERR_FILENO};
// Built before any handler runs, which may not format strings.
constexpr const char* kConsoleAgain[] = {"/proc/self/fd/1", "/proc/self/fd/2"};

// Everything the handler touches is set up before it is installed. No
// descriptor is held beforehand: a process short of them (`ulimit -n`) would
// miss it.
volatile std::sig_atomic_t gRequest = 0;
std::atomic<bool> gTaken{false};
struct sigaction gPrevious[2] = {};
bool gInstalled[2] = {false, false};

bool takesOutputNow(int descriptor) {
    pollfd console{descriptor, POLLOUT, 0};
    return poll(&console, 1, 0) == 1 && (console.revents & POLLOUT) != 0;
}

// Puts `path`, opened for writing with `flags`, in place of `descriptor`.
void replaceWith(int descriptor, const char* path, int flags) {
    const int replacement = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (replacement != -1) {
        dup2(replacement, descriptor);
        close(replacement);
    }
}

// From the request on, a console write drops what it cannot write at once.
// A pipe or a terminal is opened anew with O_NONBLOCK: the flag is that new
// open's own, so the descriptor the shell shares with us is not changed. A
// file or the disk takes what it is given. A socket cannot be opened anew;
// one that takes nothing now gives way to /dev/null.
void stopWaitingForTheConsole() {
    for (int index = 0; index < 2; ++index) {
        const int descriptor = kConsole[index];
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode)) {
            continue;
        }
        if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
            replaceWith(descriptor, kConsoleAgain[index], O_NONBLOCK);
        } else if (!takesOutputNow(descriptor)) {
            replaceWith(descriptor, "/dev/null", 0);
        }
    }
}

void restoreSignal(int index) {
    if (gInstalled[index]) {
        sigaction(kSignals[index], &gPrevious[index], nullptr);
    }
}

// Only async-signal-safe calls: sigaction, raise, fstat, open, poll, dup2, close.
void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    if (gRequest != 0) {
        // Asked twice: the first request is not getting through.
        restoreSignal(0);
        restoreSignal(1);
        // Delivered, by the old disposition, once this returns.
        static_cast<void>(raise(signalNumber));
    } else {
        gRequest = signalNumber;
        stopWaitingForTheConsole();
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
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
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

bool TerminationRequest::take() {
    return gRequest != 0 && !gTaken.exchange(true);
}

void TerminationRequest::restore() {
    restoreSignal(0);
    restoreSignal(1);
    gInstalled[0] = gInstalled[1] = false;
}
