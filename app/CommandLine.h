#pragma once

#include <optional>

// The two questions every installed program answers without starting:
// `--help` and `--version`. GLUT's X options, and every argument that does
// not start with '-', are GLUT's; any other argument ends the program before
// it starts.
class CommandLine {
public:
    CommandLine() = delete;

    // The status to exit with before anything starts, or nothing when the
    // program is to start. Asks nothing of SDL or the display.
    //
    // --help prints the usage, --version the version, on standard output:
    // 0 once the answer is written, 1 when it could not be, said on standard
    // error as "viewer: write error: REASON". An answer to a standard output
    // that was closed at start (and since put on /dev/null) is lost too.
    // Without a question, an argument that starts with '-' and is no GLUT
    // option (nor the value of one) is refused with "viewer: unknown option
    // 'ARGUMENT'" and "Try 'viewer --help'." on standard error: 2.
    static std::optional<int> statusWithoutStarting(int argc, char* argv[],
                                                    bool outputClosedAtStart);
};
