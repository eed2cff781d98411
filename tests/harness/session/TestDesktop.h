#pragma once

#include "Image.h"
#include "ScratchFolder.h"
#include "XAuthority.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Openbox;
class SwayUser;

// The desktop a session's viewer runs on, and the user's hands and eyes on
// it: its own Xvfb (or an X server the test started), bare or with openbox,
// or its own sway; the input that reaches one window there (XTest through an
// X connection, or sway's virtual keyboard and pointer) and the pictures read
// back from it (XGetImage, or grim). It knows nothing of the program in the
// window: what the viewer does with the input is the session's to watch.
//
// The calls on X's own things (x(), window(), display(), the window
// manager's, stopServer) are for X desktops alone.
class TestDesktop {
public:
    using Window = XClient::Window;
    using KeySym = XClient::KeySym;
    using Clock = std::chrono::steady_clock;

    // How long a picture may take to come, and then to show what is waited for.
    static constexpr auto kFrameTimeout = std::chrono::seconds(10);
    // How long a window manager may take to carry out a request.
    static constexpr auto kManagerTimeout = std::chrono::seconds(10);

    enum class DisplaySetting { kOwnServer, kUnset, kEmpty };
    // What runs on the desktop's own server besides the viewer: nothing, or
    // a window manager that frames, focuses, resizes and closes its window;
    // or, in place of an X server, sway, on whose Wayland socket the viewer
    // runs as a native client (SDL's wayland driver), with Xwayland's display
    // for GLUT.
    enum class Kind { kBareServer, kOpenbox, kSway };
    struct Options {
        // kOwnServer: a server of the desktop's own, or the test's below;
        // kUnset, kEmpty: no X server at all, and DISPLAY left out of the
        // viewer's environment, or set empty there.
        DisplaySetting display = DisplaySetting::kOwnServer;
        // With kOwnServer: an X server the test started itself (Xorg with two
        // monitors, say), used in place of a new Xvfb; no name: an Xvfb.
        XDisplayAccess server;
        Kind kind = Kind::kBareServer; // with the desktop's own server
        // With kSway: the scale of sway's output (2 as a HiDPI screen's).
        int outputScale = 1;
    };

    // Starts the desktop; its servers' and manager's files go into `scratch`,
    // which must outlive it. Throws std::runtime_error when a part of it does
    // not come up.
    TestDesktop(const Options& options, const ScratchFolder& scratch);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    bool isSway() const { return mSway != nullptr; }
    // NAME=value entries that put a client on this desktop: the X server's
    // display and authority file; sway's Wayland socket, Xwayland's display
    // and SDL's wayland driver; DISPLAY= for kEmpty; nothing for kUnset.
    std::vector<std::string> clientEnvironment() const;

    // Waits for a window of this title to be viewable: mapped by the X
    // server, or by the window manager in its frame, or in sway's tree. The
    // moment the MapNotify of the window, or of its frame, reached us (the
    // moment sway was seen to show it); nothing if `gaveUp` held or the
    // timeout passed first. The window found is the one all later calls act
    // on; on X, a call after it was found returns its moment at once.
    std::optional<Clock::time_point> waitUntilMapped(const std::string& title,
                                                     std::chrono::milliseconds timeout,
                                                     const std::function<bool()>& gaveUp);
    // Gives the window the focus: directly on a bare server, through the
    // manager's activation under openbox. False if the manager did not in time.
    bool focusWindow();
    // Asks the window manager to activate the window, as a click on it or a
    // pager would, and waits until the manager has given it the focus.
    bool activateThroughManager();
    // Waits until the window has this size: a manager resizes it when it
    // gets to a request.
    bool waitForWindowSize(int width, int height);
    // As the user's close button would: WM_DELETE_WINDOW on X, sway's kill on
    // sway. False when swaymsg failed.
    bool closeWindow();

    // Press and release; with `shift`, Shift is held around the key.
    void tapKey(KeySym key, bool shift);
    // The pointer to (x, y) of the window, in one motion.
    void movePointer(int x, int y);
    // X's button numbers, on either desktop (sway's pointer has 1 to 3).
    void pressButton(unsigned int button);
    void releaseButton(unsigned int button);

    // The window's picture; on sway, the first one grim gives within kFrameTimeout.
    Image capture();
    // Polls the picture until `accept` holds for it; returns the last one seen.
    Image waitForPicture(const std::function<bool(const Image&)>& accept);
    // Whether `now` is a frame drawn after `before` was taken.
    bool showsNewFrame(const Image& now, const Image& before) const;

    Window window() const { return mWindow; }
    XClient& x() { return *mX; }
    // The user at the sway desktop, with kSway.
    SwayUser& sway() { return *mSway; }
    // The X server, for other programs that drive the window: its ":N", and
    // that with its authority file, the one its clients need.
    const XDisplayAccess& display() const { return mDisplay; }
    // Takes the X server away under the running viewer (the desktop's own
    // Xvfb). Our own connection goes first, so that the viewer alone sees the
    // server die.
    void stopServer();
    // Keeps sway's logs and configuration, as a failing test does (the X
    // server's files are in the scratch folder, kept with it).
    void keepFiles();

private:
    std::optional<Clock::time_point> waitUntilShownBySway(const std::string& title,
                                                          std::chrono::milliseconds timeout,
                                                          const std::function<bool()>& gaveUp);
    Image captureOnce();
    std::chrono::milliseconds captureInterval() const;

    DisplaySetting mDisplaySetting;
    std::unique_ptr<XvfbServer> mServer;
    XDisplayAccess mDisplay; // the viewer's X server, ours or the test's
    std::unique_ptr<XClient> mX;
    std::unique_ptr<Openbox> mManager;
    std::unique_ptr<SwayUser> mSway;
    Window mWindow = 0;
    Clock::time_point mMappedAt;
};
