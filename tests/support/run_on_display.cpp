// Runs a program on an X display: the current one, or a private Xvfb when
// DISPLAY is unset. For test programs whose main is not ours (benchmarks, the
// fuzz target); its exit status is the program's own.
//
//   run_on_display PROGRAM [ARGUMENTS...]

#include "ChildProcess.h"
#include "TestDisplay.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_on_display PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    try {
        TestDisplay::ensure();
        ChildProcess::Launch launch;
        launch.program = argv[1];
        launch.arguments.assign(argv + 1, argv + argc);
        launch.environment = ChildProcess::currentEnvironment();
        launch.stdoutPath = "";
        launch.stderrPath = "";
        ChildProcess program(launch);
        const int status = *program.waitForExit(std::chrono::hours(24));
        if (WIFEXITED(status)) {
            return WEXITSTATUS(status);
        }
        std::fprintf(stderr, "run_on_display: %s %s\n", argv[1],
                     ChildProcess::describe(status).c_str());
        return 128 + WTERMSIG(status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_on_display: %s\n", error.what());
        return 1;
    }
}
