#include "app/CommandLine.h"
#include "app/MainApplication.h"
#include "events/TerminationRequest.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// A closed standard descriptor is the lowest free number, so the first socket
// a library opens (the D-Bus session bus, the X server) would take it, and
// every console line would then be written into that connection. Open on
// /dev/null instead, the console goes nowhere, as with `>/dev/null`. open()
// always takes the lowest free number, which, going up from 0, is the one
// found closed. Returns whether standard output was closed: --help and
// --version must know that their answer goes nowhere.
bool keepStandardDescriptorsOpen() {
    bool outputWasClosed = false;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            outputWasClosed = outputWasClosed || descriptor == STDOUT_FILENO;
        }
    }
    return outputWasClosed;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything else can open a descriptor.
    const bool outputClosedAtStart = keepStandardDescriptorsOpen();
    // A console reader that goes away (`viewer | head -n1`) would otherwise end
    // the program at the next line it prints. Its write fails instead, and the
    // line is dropped, as one written to a full disk is. (SIGPIPE is a valid
    // signal to ignore: this cannot fail.)
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    // Each console line leaves as it is printed, whatever standard output is:
    // a pipe, a file or the journal would otherwise hold the key echoes until
    // exit, and lose them all if the program is killed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (const std::optional<int> status =
            CommandLine::statusWithoutStarting(argc, argv, outputClosedAtStart)) {
        return *status;
    }
    TerminationRequest::install();
    const MainApplication application(700, 700, "Mon Application SDL/OpenGL", argc, argv);
    return 0;
}
