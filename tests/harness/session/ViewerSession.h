#pragma once

#include "Image.h"
#include "ScratchFolder.h"
#include "TestDesktop.h"
#include "ViewerFacts.h"
#include "ViewerRun.h"
#include "XClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SwayUser;

// One run of the viewer as a user sees it, in the words the tests speak: a
// desktop of its own (TestDesktop: its own Xvfb, bare or with a window
// manager, or its own sway, and the input and pictures there) and the
// program's run on it (ViewerRun: a scratch working folder, with or without
// the model file, the program started there with its console going to
// files). The session owns the scratch folder both keep their files in, and
// keeps it when the test fails.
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
//
// Knowing when input was handled takes both parts, the desktop's input and
// the run's console, so the sync is the session's own; the other calls hand
// on to the part they concern.
class ViewerSession {
public:
    using Window = TestDesktop::Window;
    using KeySym = TestDesktop::KeySym;
    using Clock = std::chrono::steady_clock;
    // The parts' names under the session's, so that a test speaks to the
    // session alone.
    using DisplaySetting = TestDesktop::DisplaySetting;
    using Desktop = TestDesktop::Kind;

    static constexpr const char* kTitle = ViewerFacts::kTitle;
    static constexpr auto kStartTimeout = ViewerRun::kStartTimeout;
    static constexpr auto kFrameTimeout = TestDesktop::kFrameTimeout;
    static constexpr auto kExitTimeout = ViewerRun::kExitTimeout;
    static constexpr auto kManagerTimeout = TestDesktop::kManagerTimeout;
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

    // What the desktop is, and how the viewer runs on it.
    struct Options {
        TestDesktop::Options desktop;
        ViewerRun::Options run;
    };

    ViewerSession();
    explicit ViewerSession(const Options& options);
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    static std::string modelSource() { return ViewerRun::modelSource(); }

    // Just before the program was started (posix_spawn).
    Clock::time_point startedAt() const { return mRun->startedAt(); }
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
    bool activateThroughManager() { return mDesktop->activateThroughManager(); }
    // Waits until the window has this size: a manager resizes it when it
    // gets to a request.
    bool waitForWindowSize(int width, int height) {
        return mDesktop->waitForWindowSize(width, height);
    }
    Window window() const { return mDesktop->window(); }
    XClient& x() { return mDesktop->x(); }
    // The user at the sway desktop, in a kSway session.
    SwayUser& sway() { return mDesktop->sway(); }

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
    Image capture() { return mDesktop->capture(); }
    // Polls the picture until `accept` holds for it; returns the last one seen.
    Image waitForPicture(const std::function<bool(const Image&)>& accept) {
        return mDesktop->waitForPicture(accept);
    }
    struct PointerAt {
        int x, y; // window coordinates
    };
    // Presses `button` at `from`, moves through `path` (one motion event each), releases.
    void drag(unsigned int button, PointerAt from, const std::vector<PointerAt>& path);

    // As the user's close button would: WM_DELETE_WINDOW on X, sway's kill on
    // sway. False when swaymsg failed.
    bool requestClose() { return mDesktop->closeWindow(); }
    void signal(int signalNumber) { mRun->signal(signalNumber); }
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kExitTimeout) {
        return mRun->waitForExit(timeout);
    }
    // Waits for the viewer to end; success only for a normal exit with status 0.
    ::testing::AssertionResult endedWithStatusZero() { return mRun->endedWithStatusZero(); }
    // Sends a user's close request, then as endedWithStatusZero.
    ::testing::AssertionResult closesWithStatusZero();

    pid_t pid() const { return mRun->pid(); }
    bool isRunning() { return !mRun->hasExited(); }
    // With outputToPipe: the next line of standard output, or nothing if it
    // did not come within `timeout`.
    std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout) {
        return mRun->readOutputLine(timeout);
    }
    void closeOutputPipe() { mRun->closeOutputPipe(); }
    // Resident memory now.
    std::optional<long> residentKib() { return mRun->residentKib(); }
    // The session's own X server, for other programs that drive the window:
    // its ":N", and that with its authority file, the one its clients need.
    const std::string& displayName() const { return mDesktop->display().name; }
    const XDisplayAccess& display() const { return mDesktop->display(); }
    // A path inside the viewer's working folder.
    std::string file(const std::string& relativePath) const { return mScratch.file(relativePath); }
    // Takes the X server away under the running viewer (the session's own
    // Xvfb). Our own connection goes first, so that the viewer alone sees the
    // server die; from then on only the process calls (signal, waitForExit,
    // the output) may be used.
    void stopServer() { mDesktop->stopServer(); }

    std::string standardOutput() const { return mRun->standardOutput(); }
    std::string standardError() const { return mRun->standardError(); }
    std::vector<std::string> outputLines() const { return mRun->outputLines(); }
    // Waits for a line of standard output that begins with `start`; the moment
    // it was seen, or nothing if the viewer ended or the timeout passed first.
    std::optional<Clock::time_point> waitForOutputLine(const std::string& start,
                                                       std::chrono::milliseconds timeout) {
        return mRun->waitForOutputLine(start, timeout);
    }
    int unhandledEventReports() const { return mRun->unhandledEventReports(); }
    // Writes the picture into the scratch folder, kept when the test fails.
    void record(const Image& picture, const std::string& name) const;
    // Keeps the scratch folder, as a failing test does: for programs that are not tests.
    void keepFiles() { mKeepFiles = true; }

private:
    bool waitForWheelReport();
    bool waitForKeyEchoes();

    ScratchFolder mScratch{"viewer-e2e"};
    std::unique_ptr<TestDesktop> mDesktop;
    std::unique_ptr<ViewerRun> mRun;
    int mExpectedReports = 0;
    int mExpectedEchoes = 0; // on sway
    bool mKeepFiles = false;
};
