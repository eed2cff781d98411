#pragma once

#include "ChildProcess.h"
#include "Image.h"
#include "ScratchFolder.h"
#include "XAuthority.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A native Wayland desktop for one test: sway on wlroots' headless backend,
// drawing in software (pixman) on one output of 1024 x 768 logical pixels, at
// scale 1 or more (a HiDPI screen's 2 has 2048 x 1536 physical ones), with Xwayland for
// the programs that also need an X display (GLUT does), and every new
// window floating at the size it asks for.
//
// sway refuses to run as root; as root it runs as nobody, in a runtime folder
// of nobody's. Its Xwayland admits only the clients given the desktop's
// cookie, whoever runs them, as the tests' own X servers do (XAuthority.h).
// The runtime folder also holds its logs and the authority file, and is kept
// when the test fails.
class SwayDesktop {
public:
    struct Rectangle {
        int x, y, width, height;
    };

    static constexpr int kOutputWidth = 1024; // logical pixels
    static constexpr int kOutputHeight = 768;

    // Throws std::runtime_error when sway or its Xwayland does not come up.
    explicit SwayDesktop(int scale = 1);
    ~SwayDesktop();
    SwayDesktop(const SwayDesktop&) = delete;
    SwayDesktop& operator=(const SwayDesktop&) = delete;

    // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DISPLAY and XAUTHORITY for a client of this desktop.
    std::vector<std::string> clientEnvironment() const;
    // Xwayland's ":N" and the authority file with its cookie.
    XDisplayAccess xDisplay() const { return {mXDisplay, mRuntime.file(kAuthorityFile)}; }
    // The compositor's socket, for a client connected by path.
    std::string socketPath() const;

    // Runs swaymsg with these arguments; what it printed, or nothing if it failed.
    std::optional<std::string> swaymsg(const std::vector<std::string>& arguments);
    // Where the window of this title is on the output, without sway's border,
    // once sway shows it: nothing while it is not in sway's tree.
    std::optional<Rectangle> windowRectangle(const std::string& title);
    // That part of the output as sway shows it (grim, through the screencopy
    // protocol), at `pixelsPerLogical` pixels to a logical one: at 1 on an
    // output of scale 2, brought back to half the physical size.
    Image capture(const Rectangle& area, int pixelsPerLogical = 1);
    int scale() const { return mScale; }
    void keepFiles() { mRuntime.keep(); }

private:
    // Runs a program to its end with the clients' environment and the IPC
    // socket; its output, or nothing if it failed. Its logs, the latest of each
    // program, are in the runtime folder.
    std::optional<std::string> run(const std::vector<std::string>& command);
    void waitForSockets();
    void writeFiles();

    static constexpr const char* kAuthorityFile = "xauthority";

    // Where the runtime folder goes: the temporary directory, unless sway's
    // user cannot get there.
    static std::filesystem::path runtimeParent();

    int mScale;
    ScratchFolder mRuntime{"viewer-wayland", runtimeParent()};
    std::unique_ptr<ChildProcess> mSway;
    std::string mSocketName; // wayland-N, in the runtime folder
    std::string mIpcSocket;  // sway-ipc.*.sock, for swaymsg
    std::string mXDisplay;   // Xwayland's ":N"
};
