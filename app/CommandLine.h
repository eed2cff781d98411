#pragma once

#include <optional>

// The two questions every installed program answers without starting:
// `--help` and `--version`. Every other argument is GLUT's.
class CommandLine {
public:
    CommandLine() = delete;

    // Prints the usage for --help, or the version for --version, on standard
    // output and returns the status to exit with: 0 once the answer is
    // written, 1 when it could not be, said on standard error as
    // "viewer: write error: REASON". An answer to a standard output that was
    // closed at start (and since put on /dev/null) is lost too. Nothing when
    // the program is to start. Asks nothing of SDL or the display.
    static std::optional<int> statusWithoutStarting(int argc, char* argv[],
                                                    bool outputClosedAtStart);
};
