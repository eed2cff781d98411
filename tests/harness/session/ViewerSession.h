#pragma once

#include "ChildProcess.h"
#include "ConsoleLog.h"
#include "Image.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Openbox;
class SwayUser;

// One run of the viewer as a user sees it: its own Xvfb, bare or with a
// window manager, or its own sway desktop; a scratch working folder (with or
// without the model file), the program started there with its console going
// to files, and an X connection (on sway, a virtual keyboard and pointer, and
// grim) to drive and watch its window.
// Besides the tests, the README's pictures (tools/readme_pictures.cpp) and the
// start-up and memory measurement (bench/StartupMemory.cpp) run on it.
//
// The viewer draws only on a bound key and its event loop never waits, so the
// session synchronises through what the program itself shows: every event it
// does not handle is reported at once on the unbuffered standard error. The
// session counts the reports its own input must cause (a key's release, the
// text a printable key types, a wheel click) and, to sync, clicks the wheel
// and waits for the count: then every event sent before has been handled.
//
// On sway the viewer is a native Wayland client, and the session knows input
// arrived by the key echoes on standard output instead: the viewer prints one
// for every key press, after handling whatever came before it, so standard
// output must go to its file there. The calls on X's own things (x(),
// window(), display(), the window manager's, stopServer) are for X sessions
// alone.
class ViewerSession {
public:
    using Window = XClient::Window;
    using KeySym = XClient::KeySym;
    using Clock = std::chrono::steady_clock;

    static constexpr const char* kTitle = ViewerFacts::kTitle;
    static constexpr auto kStartTimeout = std::chrono::seconds(30);
    static constexpr auto kFrameTimeout = std::chrono::seconds(10);
    static constexpr auto kExitTimeout = std::chrono::seconds(15);
    // How long a window manager may take to carry out a request.
    static constexpr auto kManagerTimeout = std::chrono::seconds(10);
    // A frame is one image put from the viewer's connection; this lets one
    // already on its way in from the viewer reach the screen before we read
    // it back.
    static constexpr auto kSettleTime = std::chrono::milliseconds(50);
    // The pointer's buttons as drag takes them, on either desktop: X's numbers.
    static constexpr unsigned int kLeftButton = XClient::kLeftButton;
    static constexpr unsigned int kRightButton = XClient::kRightButton;

    // The unhandled-event reports a tap of `key` owes: its release, the text a
    // printable key types (SDL drops control characters), and the release of
    // Shift held around it.
    static int unhandledReportsOfTap(KeySym key, bool shift);
    // Waits for a frame already on its way to reach the screen (kSettleTime).
    static void settle();

    enum class DisplaySetting { kOwnServer, kUnset, kEmpty };
    // What runs on the session's own server besides the viewer: nothing, or
    // a window manager that frames, focuses, resizes and closes its window;
    // or, in place of an X server, sway, on whose Wayland socket the viewer
    // runs as a native client (SDL's wayland driver), with Xwayland's display
    // for GLUT.
    enum class Desktop { kBareServer, kOpenbox, kSway };
    struct Options {
        // The program to run; empty: the viewer this harness was built with.
        // Another program must behave alike (the bare program the start-up
        // measurement compares the viewer with).
        std::string program;
        bool withModel = true;
        std::vector<std::string> arguments; // after argv[0]
        DisplaySetting display = DisplaySetting::kOwnServer;
        // With kOwnServer: an X server the test started itself (Xorg with two
        // monitors, say), used in place of a new Xvfb; no name: an Xvfb.
        XDisplayAccess server;
        Desktop desktop = Desktop::kBareServer; // with the session's own server
        // With kSway: the scale of sway's output (2 as a HiDPI screen's).
        int outputScale = 1;
        // NAME=value entries for the viewer, in place of any inherited of that name.
        std::vector<std::string> environment;
        // Lays out the working folder before the viewer starts, after the model copy.
        std::function<void(const ScratchFolder&)> prepareFolder;
        // A program to run the viewer under (valgrind and its options): the
        // viewer's path and arguments follow it on the command line.
        std::vector<std::string> launcher;
        // Standard descriptors the viewer starts with closed (`>&-`). With
        // standard error among them its reports go nowhere, so that nothing
        // waits for them: waitUntilInteractive returns once the window has
        // the focus, and keys are judged by the pictures they draw.
        std::vector<int> closedDescriptors;
        // Standard output into a pipe (readOutputLine) instead of a file.
        bool outputToPipe = false;
        // Standard output into this file (/dev/full) instead of the
        // session's own, which then stays empty; empty: the session's.
        std::string outputFile;
        // Standard output or error into a pipe that nobody reads: a console
        // that takes what the pipe holds, then nothing. With standard error
        // among them, as with it closed, nothing waits for its reports.
        std::vector<int> stalledDescriptors;
        // The capacity of the viewer's pipes, in bytes: a page (4096) fills
        // with some 150 key echoes. 0: the system's default, 64 KiB.
        int pipeCapacity = 0;
        // Signals the viewer starts with blocked, as handed down by its parent.
        std::vector<int> blockedSignals;
        // How long the window may take to appear, and then to handle input.
        std::chrono::milliseconds startTimeout = kStartTimeout;
    };

    ViewerSession();
    explicit ViewerSession(const Options& options);
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    static std::string modelSource();

    // Just before the program was started (posix_spawn).
    Clock::time_point startedAt() const { return mStartedAt; }
    // Waits for the viewer's window to be viewable: mapped by the X server,
    // or by the window manager in its frame, or in sway's tree. The moment the
    // MapNotify of the window, or of its frame, reached us (the moment sway
    // was seen to show it); nothing if the viewer ended or the start timeout
    // passed first.
    std::optional<Clock::time_point> waitUntilMapped();
    // Waits until the window is mapped, gives it the focus (or has the window
    // manager activate it) and waits until the event loop handles input.
    // False if that does not happen in time. On sway the window's showing is
    // enough: sway gives a new window the focus as it shows it, and the keys
    // wait on the viewer's connection until its event loop reads them.
    bool waitUntilInteractive();
    // Asks the window manager to activate the window, as a click on it or a
    // pager would, and waits until the manager has given it the focus.
    bool activateThroughManager();
    // Waits until the window has this size: a manager resizes it when it
    // gets to a request.
    bool waitForWindowSize(int width, int height);
    Window window() const { return mWindow; }
    XClient& x() { return *mX; }
    // The user at the sway desktop, in a kSway session.
    SwayUser& sway() { return *mSway; }

    // Returns once the viewer has handled every event sent before the call.
    // On sway: every key tapped before it, and what came before those keys.
    bool sync();
    // As sync, with the pointer left where it is: in the middle of a drag,
    // moving it over the window would be one more motion of the drag. The
    // pointer must be over the window already, or grabbed by it.
    bool syncInPlace();
    void tapKey(KeySym key, bool shift = false);
    // Taps the key and waits for the picture to change: a bound key draws a new frame.
    // Returns the new picture, or the unchanged one when nothing was drawn in time.
    // On sway the new picture must also be a drawn frame (mostly the white
    // clear colour): the window shows sway's background, then its undrawn
    // buffer, before its first frame.
    Image drawWith(KeySym key, bool shift = false);
    // The picture once every event sent so far has been handled.
    Image settledCapture();
    // On sway, the first picture grim gives within kFrameTimeout.
    Image capture();
    // Polls the picture until `accept` holds for it; returns the last one seen.
    Image waitForPicture(const std::function<bool(const Image&)>& accept);
    struct PointerAt {
        int x, y; // window coordinates
    };
    // Presses `button` at `from`, moves through `path` (one motion event each), releases.
    void drag(unsigned int button, PointerAt from, const std::vector<PointerAt>& path);

    // As the user's close button would: WM_DELETE_WINDOW on X, sway's kill on
    // sway. False when swaymsg failed.
    bool requestClose();
    void signal(int signalNumber) { mViewer->signal(signalNumber); }
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kExitTimeout);
    // Waits for the viewer to end; success only for a normal exit with status 0.
    ::testing::AssertionResult endedWithStatusZero();
    // Sends a user's close request, then as endedWithStatusZero.
    ::testing::AssertionResult closesWithStatusZero();

    pid_t pid() const { return mViewer->pid(); }
    bool isRunning() { return !mViewer->hasExited(); }
    // With outputToPipe: the next line of standard output, or nothing if it
    // did not come within `timeout`.
    std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout);
    void closeOutputPipe() { mViewer->closeOutputPipe(); }
    // Resident memory now, and the most it held over its life once it has ended.
    std::optional<long> residentKib() { return mViewer->residentKib(); }
    std::optional<long> peakResidentKib() const { return mViewer->peakResidentKib(); }
    // The session's own X server, for other programs that drive the window:
    // its ":N", and that with its authority file, the one its clients need.
    const std::string& displayName() const { return mDisplay.name; }
    const XDisplayAccess& display() const { return mDisplay; }
    // A path inside the viewer's working folder.
    std::string file(const std::string& relativePath) const { return mScratch.file(relativePath); }
    // Takes the X server away under the running viewer (the session's own
    // Xvfb). Our own connection goes first, so that the viewer alone sees the
    // server die; from then on only the process calls (signal, waitForExit,
    // the output) may be used.
    void stopServer();

    std::string standardOutput() const;
    std::string standardError() const;
    std::vector<std::string> outputLines() const;
    // Waits for a line of standard output that begins with `start`; the moment
    // it was seen, or nothing if the viewer ended or the timeout passed first.
    std::optional<Clock::time_point> waitForOutputLine(const std::string& start,
                                                       std::chrono::milliseconds timeout);
    int unhandledEventReports() const { return mErrors.count(); }
    // Writes the picture into the scratch folder, kept when the test fails.
    void record(const Image& picture, const std::string& name) const;
    // Keeps the scratch folder, as a failing test does: for programs that are not tests.
    void keepFiles() { mKeepFiles = true; }

private:
    void startDesktop(const Options& options);
    void startViewer(const Options& options);
    std::optional<Clock::time_point> waitUntilShownBySway();
    std::vector<std::string> desktopEnvironment(const Options& options) const;
    bool waitForWheelReport();
    bool waitForKeyEchoes();
    void movePointer(PointerAt at);
    void pressButton(unsigned int button);
    void releaseButton(unsigned int button);
    Image captureOnce();
    bool showsNewFrame(const Image& now, const Image& before) const;
    std::chrono::milliseconds captureInterval() const;

    ScratchFolder mScratch{"viewer-e2e"};
    std::unique_ptr<XvfbServer> mServer;
    XDisplayAccess mDisplay; // the viewer's X server, ours or the test's
    std::unique_ptr<XClient> mX;
    std::unique_ptr<Openbox> mManager;
    std::unique_ptr<SwayUser> mSway;
    std::unique_ptr<ChildProcess> mViewer;
    std::chrono::milliseconds mStartTimeout;
    Clock::time_point mStartedAt;
    Window mWindow = 0;
    Clock::time_point mMappedAt;
    int mExpectedReports = 0;
    int mExpectedEchoes = 0; // on sway
    // Read as they grow. Reading on changes nothing the session shows, so the
    // const readers may do it too.
    mutable ConsoleLog mOutput{mScratch.file("stdout.txt"), ViewerFacts::kKeyEchoStart};
    mutable ConsoleLog mErrors{mScratch.file("stderr.txt"), ViewerFacts::kUnhandledEvent};
    bool mReportsSeen = true; // false when the viewer's standard error is closed or stalled
    bool mKeepFiles = false;
};
