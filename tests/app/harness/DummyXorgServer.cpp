#include "DummyXorgServer.h"

#include "FileBytes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kToolTimeout = std::chrono::seconds(15);

// A mode of this size at 60 Hz, with blanking intervals the dummy driver
// accepts; it drives no real monitor, so the timings need not be exact.
std::string modeline(const DummyXorgServer::Monitor& monitor) {
    const int w = monitor.width;
    const int h = monitor.height;
    const double clockMhz = (w + 160.0) * (h + 40.0) * 60.0 / 1e6;
    const std::string name = std::to_string(w) + "x" + std::to_string(h);
    return "    Modeline \"" + name + "\" " + std::to_string(clockMhz) + " " + std::to_string(w) +
           " " + std::to_string(w + 48) + " " + std::to_string(w + 80) + " " +
           std::to_string(w + 160) + " " + std::to_string(h) + " " + std::to_string(h + 3) + " " +
           std::to_string(h + 8) + " " + std::to_string(h + 40) + " +hsync +vsync\n" +
           "    Option \"PreferredMode\" \"" + name + "\"\n";
}

// The output names map the driver's outputs to the two Monitor sections; the
// left one is primary, the right one enabled to its right; the screen is as
// wide as both. No input devices are looked for: XTEST's are enough.
std::string configuration(const DummyXorgServer::Monitor& left,
                          const DummyXorgServer::Monitor& right) {
    const int width = left.width + right.width;
    const int height = left.height > right.height ? left.height : right.height;
    return "Section \"ServerFlags\"\n"
           "    Option \"AutoAddDevices\" \"false\"\n"
           "    Option \"AutoEnableDevices\" \"false\"\n"
           "    Option \"DontVTSwitch\" \"true\"\n"
           "EndSection\n"
           "Section \"Device\"\n"
           "    Identifier \"dummy\"\n"
           "    Driver \"dummy\"\n"
           "    VideoRam 65536\n"
           "    Option \"Monitor-DUMMY0\" \"left\"\n"
           "    Option \"Monitor-DUMMY1\" \"right\"\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "    Identifier \"left\"\n" +
           modeline(left) +
           "    Option \"Primary\" \"true\"\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "    Identifier \"right\"\n" +
           modeline(right) +
           "    Option \"Enable\" \"true\"\n"
           "    Option \"RightOf\" \"left\"\n"
           "EndSection\n"
           "Section \"Screen\"\n"
           "    Identifier \"screen\"\n"
           "    Device \"dummy\"\n"
           "    Monitor \"left\"\n"
           "    DefaultDepth 24\n"
           "    SubSection \"Display\"\n"
           "        Depth 24\n"
           "        Virtual " +
           std::to_string(width) + " " + std::to_string(height) +
           "\n"
           "    EndSubSection\n"
           "EndSection\n";
}

// Xorg writes the display number and a newline to its -displayfd once it takes connections.
std::string readDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xorg did not report its display in time");
        }
        char chunk[16];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            throw std::runtime_error("Xorg ended before reporting its display");
        }
        number.append(chunk, static_cast<std::size_t>(got));
    }
    number.pop_back();
    return number;
}

} // namespace

DummyXorgServer::DummyXorgServer(const ScratchFolder& scratch, Monitor left, Monitor right)
    : mScratch(scratch) {
    const std::string config = scratch.file("xorg.conf");
    writeFileBytes(config, configuration(left, right));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    // Only the write end may reach Xorg.
    ::fcntl(fds[1], F_SETFD, 0);
    ChildProcess::Launch launch;
    launch.program = "/usr/lib/xorg/Xorg";
    launch.arguments = {launch.program, "-displayfd", std::to_string(fds[1]),   "-config",
                        config,         "-logfile",   scratch.file("xorg.log"), "-nolisten",
                        "tcp",          "-noreset"};
    launch.environment = ChildProcess::currentEnvironment();
    launch.stderrPath = scratch.file("xorg.err");
    try {
        mProcess = std::make_unique<ChildProcess>(launch);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    // Without our copy of the write end, a dying Xorg shows as end of file.
    ::close(fds[1]);
    try {
        mDisplayName = ":" + readDisplayNumber(fds[0]);
    } catch (...) {
        ::close(fds[0]);
        throw;
    }
    ::close(fds[0]);
}

DummyXorgServer::~DummyXorgServer() {
    mProcess->stop(SIGTERM, std::chrono::seconds(5));
}

bool DummyXorgServer::switchOff(const std::string& output) {
    ChildProcess::Launch launch;
    launch.program = "xrandr";
    launch.arguments = {"xrandr", "--output", output, "--off"};
    launch.environment = ChildProcess::without(ChildProcess::currentEnvironment(), {"DISPLAY"});
    launch.environment.push_back("DISPLAY=" + mDisplayName);
    launch.stderrPath = mScratch.file("xrandr.err");
    ChildProcess xrandr(launch);
    const std::optional<int> status = xrandr.waitForExit(kToolTimeout);
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}
