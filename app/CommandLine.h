#pragma once

// The two questions every installed program answers without starting:
// `--help` and `--version`. Every other argument is GLUT's.
class CommandLine {
public:
    CommandLine() = delete;

    // Prints the usage for --help, or the version for --version, on standard
    // output and returns true; false when the program is to start. Asks
    // nothing of SDL or the display.
    static bool answeredWithoutStarting(int argc, char* argv[]);
};
