// Runs a program as a background job on a terminal of its own, as a shell
// with job control runs `program &`: a new session whose controlling
// terminal is a pseudo-terminal, this process in its foreground process
// group, the program in a group of its own with its standard output on the
// terminal. The program's parent (this process) stays in the session, so its
// group is not orphaned and the terminal's job control applies to it.
//
//   background_job [--tostop] PROGRAM ARG...   --tostop: as `stty tostop`
//
// What the terminal is given is copied to our standard output, byte for byte
// (no output processing). We end as the program did: with its status, or
// killed by its signal.

#include <termios.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often the job's end is checked while its terminal is quiet.
constexpr int kPollMs = 10;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "background_job: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

// Opens a new pseudo-terminal, which becomes our controlling terminal: we
// lead a new session that has none. Returns its master and slave ends.
void openControllingTerminal(int& master, int& slave) {
    if (setsid() == -1) {
        fail("setsid");
    }
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fail("posix_openpt");
    }
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_CLOEXEC) : -1;
    if (slave == -1) {
        fail("open the terminal");
    }
}

void setTerminalModes(int slave, bool tostop) {
    termios modes{};
    if (tcgetattr(slave, &modes) != 0) {
        fail("tcgetattr");
    }
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (tostop) {
        modes.c_lflag |= TOSTOP;
    }
    if (tcsetattr(slave, TCSANOW, &modes) != 0) {
        fail("tcsetattr");
    }
}

pid_t startJob(int slave, char* arguments[]) {
    const pid_t job = fork();
    if (job == -1) {
        fail("fork");
    }
    if (job == 0) {
        setpgid(0, 0);
        dup2(slave, STDOUT_FILENO);
        execvp(arguments[0], arguments);
        std::fprintf(stderr, "background_job: cannot run %s: %s\n", arguments[0],
                     std::strerror(errno));
        _exit(127);
    }
    setpgid(job, job); // whichever of the two comes first
    return job;
}

// Copies what the terminal holds now; false once no slave end is open.
bool copyTerminalOutput(int master) {
    char bytes[4096];
    const ssize_t count = read(master, bytes, sizeof bytes);
    if (count > 0) {
        // A copy that cannot be written has nowhere to be reported: the test
        // reads our standard output, and sees what is missing.
        static_cast<void>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout));
        static_cast<void>(std::fflush(stdout));
        return true;
    }
    return count == -1 && errno == EINTR;
}

bool terminalHasOutput(int master, int timeoutMs) {
    pollfd terminal{master, POLLIN, 0};
    return poll(&terminal, 1, timeoutMs) > 0;
}

// Copies the terminal's output until the job ends, then what is left. A
// process the job started may hold the terminal open after it (a D-Bus
// daemon it launched): the job's end, not the terminal's, ends the copy.
int copyUntilTheJobEnds(int master, pid_t job) {
    int status = 0;
    bool terminalOpen = true;
    for (;;) {
        if (terminalOpen && terminalHasOutput(master, kPollMs)) {
            terminalOpen = copyTerminalOutput(master);
        }
        const pid_t ended = waitpid(job, &status, terminalOpen ? WNOHANG : 0);
        if (ended == job) {
            while (terminalOpen && terminalHasOutput(master, 0)) {
                terminalOpen = copyTerminalOutput(master);
            }
            return status;
        }
        if (ended == -1 && errno != EINTR) {
            fail("waitpid");
        }
    }
}

int endAs(int status) {
    if (WIFSIGNALED(status)) {
        // Killed by the job's signal, as the shell that waits for us would
        // see the job end; should that fail, the status says it instead.
        static_cast<void>(std::signal(WTERMSIG(status), SIG_DFL));
        static_cast<void>(raise(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

} // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const bool tostop = argc > first && std::string(argv[first]) == "--tostop";
    if (tostop) {
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: background_job [--tostop] PROGRAM ARG...\n");
        return 2;
    }
    int master = -1;
    int slave = -1;
    openControllingTerminal(master, slave);
    setTerminalModes(slave, tostop);
    const pid_t job = startJob(slave, argv + first);
    close(slave);
    return endAs(copyUntilTheJobEnds(master, job));
}
