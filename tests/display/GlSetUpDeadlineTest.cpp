// A GL test whose display takes the connection and then never answers (its
// server stopped, here with SIGSTOP) fails on its own within its set-up's
// deadline, naming the display and the step, rather than waiting in xcb
// until CTest's timeout ends it with nothing said.
#include "ChildProcess.h"
#include "Deadlines.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "StoppedServer.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// GlTestContext's deadline for its connections. The GL program runs with the
// scale at 1, whatever the build: its wait is the one thing measured here, and
// a sanitized build would otherwise spend four times as long on it.
constexpr auto kSetUpDeadline = 10s;
// How long past its deadline the program may take to end: only the time to
// write its message and exit.
constexpr auto kEndingGrace = 10s;

TEST(GlSetUpDeadline, EndsTheTestNamingTheDisplayThatNeverAnswers) {
    ScratchFolder scratch("viewer-gl-deadline");
    XvfbServer server(scratch.file("xvfb.log"), scratch.file("xauthority"));
    const StoppedServer stopped(server);

    ChildProcess::Launch launch;
    launch.program = VIEWER_GL_TEST_PROGRAM;
    launch.arguments = {VIEWER_GL_TEST_PROGRAM};
    std::vector<std::string> environment = server.display().environment();
    environment.emplace_back("VIEWER_TEST_TIMEOUT_SCALE=1");
    launch.environment = ChildProcess::environmentFor(environment);
    launch.stderrPath = scratch.file("stderr.txt");
    ChildProcess program(launch);
    const std::optional<int> status =
        program.waitForExit(kSetUpDeadline + scaledDeadline(kEndingGrace));

    ASSERT_TRUE(status.has_value()) << "still connecting after its deadline";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << ChildProcess::describe(*status);
    const std::string seconds = std::to_string(kSetUpDeadline.count());
    const std::string expected = "GL test set-up: could not connect to DISPLAY '" +
                                 server.displayName() + "' within " + seconds +
                                 " s (stuck in SDL_Init)\n";
    EXPECT_EQ(readFileBytes(scratch.file("stderr.txt")), expected);
}

} // namespace
