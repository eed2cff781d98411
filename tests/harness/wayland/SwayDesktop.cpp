#include "SwayDesktop.h"

#include "Deadlines.h"
#include "FileBytes.h"
#include "ToolRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// One output of 1024 x 768 logical pixels: at scale 2, 2048 x 1536 physical
// ones. Every window floats at the size it asks for (sway would tile it to
// the whole output), with neither border nor title bar, so that its rectangle
// is the window's own; Xwayland from the start, for GLUT.
constexpr const char* kOutput = "output HEADLESS-1 resolution %s position 0 0 scale ";
constexpr const char* kConfig = R"(
xwayland force
for_window [title=".*"] floating enable
default_border none
default_floating_border none
exec %s
)";

// Run by sway once it is up, as sway's own user: waits until Xwayland takes
// connections (xhost, asking only, presents the cookie as any client does),
// then says where Xwayland is. The file appears whole, so whoever sees it can
// read it.
constexpr const char* kSetUp = R"(#!/bin/sh
cd '%s'
for attempt in $(seq 200); do
  xhost > xhost.log 2>&1 && break
  sleep 0.05
done
echo "$DISPLAY" > display.new && mv display.new display
)";

// wlroots starts the Xwayland that WLR_XWAYLAND names, with arguments of its
// own and no -auth: this one adds the desktop's cookie. (Without it, Xwayland
// admits any client of its own user, and sway's user would have to let
// root's clients in with xhost.)
constexpr const char* kXwayland = R"(#!/bin/sh
exec Xwayland "$@" -auth '%s'
)";

// jq's filter for the first container titled $title in sway's tree: where
// the window is on the screen and its size, as "x y width height". A
// container's rect holds its border; window_rect is the window inside it.
constexpr const char* kWindowRectangleFilter =
    "first(.. | objects | select(.name? == $title)) | "
    "\"\\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) "
    "\\(.window_rect.width) \\(.window_rect.height)\"";

std::string formatted(const char* format, const std::string& value) {
    std::vector<char> text(std::string(format).size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), format, value.c_str());
    return text.data();
}

bool isRoot() {
    return geteuid() == 0;
}

// Whether a user of no group of the folders on the way can get into `folder`:
// every one of them lets others through.
bool othersCanEnter(const fs::path& folder) {
    fs::path walked;
    for (const fs::path& part : fs::absolute(folder)) {
        walked /= part;
        struct stat status = {};
        if (::stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

// Gives the file to nobody when we are root: sway's user must be able to read it.
void giveToSwaysUser(const std::string& path) {
    if (isRoot() && chown(path.c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give " + path + " to nobody");
    }
}

void writeScript(const std::string& path, const std::string& text) {
    writeFileBytes(path, text);
    chmod(path.c_str(), 0755);
}

} // namespace

// A private TMPDIR of root's (mode 0700, as mktemp -d makes it) keeps nobody
// out of any folder made in it; /tmp lets everyone in, to their own folders.
fs::path SwayDesktop::runtimeParent() {
    const fs::path temporary = fs::temp_directory_path();
    return !isRoot() || othersCanEnter(temporary) ? temporary : fs::path("/tmp");
}

// The runtime folder, the scripts, the configuration and the cookie, for sway
// to find when it starts.
void SwayDesktop::writeFiles() {
    const fs::path runtime = mRuntime.path();
    // XDG_RUNTIME_DIR: the compositor's user's own, and no one else's.
    giveToSwaysUser(runtime.string());
    chmod(runtime.c_str(), 0700);
    XAuthority::writeCookieFile(mRuntime.file(kAuthorityFile));
    giveToSwaysUser(mRuntime.file(kAuthorityFile));
    writeScript(mRuntime.file("xwayland.sh"), formatted(kXwayland, mRuntime.file(kAuthorityFile)));
    const std::string setUp = mRuntime.file("set-up.sh");
    writeScript(setUp, formatted(kSetUp, runtime.string()));
    const std::string physical =
        std::to_string(kOutputWidth * mScale) + "x" + std::to_string(kOutputHeight * mScale);
    writeFileBytes(mRuntime.file("config"), formatted(kOutput, physical) + std::to_string(mScale) +
                                                formatted(kConfig, setUp));
}

SwayDesktop::SwayDesktop(int scale) : mScale(scale) {
    writeFiles();
    const fs::path runtime = mRuntime.path();

    ChildProcess::Launch launch;
    if (isRoot()) {
        launch.arguments = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    launch.arguments.insert(launch.arguments.end(), {"sway", "-c", mRuntime.file("config")});
    launch.program = launch.arguments.front();
    // Nothing of an outer desktop (sway would open its output as a window
    // there), a runtime folder and home of sway's user's own, and the cookie
    // for Xwayland and for the set-up script.
    launch.environment = ChildProcess::environmentFor(
        {"XDG_RUNTIME_DIR=" + runtime.string(), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
         "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=1", "HOME=" + runtime.string(),
         "WLR_XWAYLAND=" + mRuntime.file("xwayland.sh"),
         "XAUTHORITY=" + mRuntime.file(kAuthorityFile)});
    launch.workingDirectory = runtime.string();
    launch.stdoutPath = mRuntime.file("sway.log");
    launch.stderrPath = mRuntime.file("sway.err");
    mSway = std::make_unique<ChildProcess>(launch);
    waitForSockets();
}

SwayDesktop::~SwayDesktop() {
    if (mSway) {
        mSway->stop(SIGTERM, std::chrono::seconds(5));
    }
}

void SwayDesktop::waitForSockets() {
    const auto deadline = Clock::now() + scaledDeadline(kStartTimeout);
    const fs::path display = mRuntime.file("display");
    while (Clock::now() < deadline && !mSway->hasExited()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(mRuntime.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_socket() && name.rfind("wayland-", 0) == 0) {
                mSocketName = name; // sway picks the first free wayland-N
            } else if (entry.is_socket() && name.rfind("sway-ipc.", 0) == 0) {
                mIpcSocket = entry.path().string();
            }
        }
        if (!mSocketName.empty() && !mIpcSocket.empty() && fs::exists(display)) {
            mXDisplay = readFileBytes(display);
            while (!mXDisplay.empty() && mXDisplay.back() == '\n') {
                mXDisplay.pop_back();
            }
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    mRuntime.keep();
    throw std::runtime_error("sway did not come up with its Xwayland; its logs are in " +
                             mRuntime.path().string());
}

std::vector<std::string> SwayDesktop::clientEnvironment() const {
    std::vector<std::string> entries = {"XDG_RUNTIME_DIR=" + mRuntime.path().string(),
                                        "WAYLAND_DISPLAY=" + mSocketName};
    const std::vector<std::string> x = xDisplay().environment();
    entries.insert(entries.end(), x.begin(), x.end());
    return entries;
}

std::string SwayDesktop::socketPath() const {
    return mRuntime.file(mSocketName);
}

std::optional<std::string> SwayDesktop::run(const std::vector<std::string>& command) {
    std::vector<std::string> environment = clientEnvironment();
    environment.push_back("SWAYSOCK=" + mIpcSocket);
    const ToolRun tool = runTool(command, mRuntime.path(), mRuntime.path(), environment);
    if (tool.status != 0) {
        return std::nullopt;
    }
    return tool.output;
}

std::optional<std::string> SwayDesktop::swaymsg(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"swaymsg"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command);
}

std::optional<SwayDesktop::Rectangle> SwayDesktop::windowRectangle(const std::string& title) {
    const std::optional<std::string> tree = swaymsg({"-t", "get_tree", "--raw"});
    if (!tree.has_value()) {
        return std::nullopt;
    }
    const std::string treeFile = mRuntime.file("tree.json");
    writeFileBytes(treeFile, *tree);
    const std::optional<std::string> found =
        run({"jq", "-r", "--arg", "title", title, kWindowRectangleFilter, treeFile});
    if (!found.has_value()) {
        return std::nullopt;
    }
    // Four whole numbers and nothing else; a window jq did not find gives no line.
    std::istringstream fields(*found);
    Rectangle rectangle{};
    if (!(fields >> rectangle.x >> rectangle.y >> rectangle.width >> rectangle.height)) {
        return std::nullopt;
    }
    fields >> std::ws;
    if (!fields.eof()) {
        return std::nullopt;
    }
    return rectangle;
}

Image SwayDesktop::capture(const Rectangle& area, int pixelsPerLogical) {
    const std::string picture = mRuntime.file("capture.ppm");
    const std::string geometry = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.width) + "x" + std::to_string(area.height);
    // Left to itself, grim would give the output's physical pixels.
    if (!run({"grim", "-s", std::to_string(pixelsPerLogical), "-t", "ppm", "-g", geometry, picture})
             .has_value()) {
        return {};
    }
    return Image::loadPpm(picture);
}
