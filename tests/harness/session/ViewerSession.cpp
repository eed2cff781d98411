#include "ViewerSession.h"

#include "Polling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <thread>

namespace {

constexpr unsigned int kWheelUp = 4;
constexpr auto kTapTimeout = std::chrono::milliseconds(2000);
// On sway, how long a key's echo may take: as long as a frame.
constexpr auto kEchoTimeout = ViewerSession::kFrameTimeout;

} // namespace

int ViewerSession::unhandledReportsOfTap(KeySym key, bool shift) {
    const bool printable = key >= 0x20 && key <= 0x7e;
    return 1 + (printable ? 1 : 0) + (shift ? 1 : 0);
}

void ViewerSession::settle() {
    std::this_thread::sleep_for(kSettleTime);
}

ViewerSession::ViewerSession() : ViewerSession(Options{}) {}

// The working folder first, then the desktop, then the viewer: the desktop
// must watch for the window's map before the viewer can map it, and the
// viewer needs the desktop's environment.
ViewerSession::ViewerSession(const Options& options) {
    ViewerRun::layOutWorkingFolder(options.run, mScratch);
    mDesktop = std::make_unique<TestDesktop>(options.desktop, mScratch);
    mRun = std::make_unique<ViewerRun>(options.run, mScratch, mDesktop->clientEnvironment());
}

// The viewer goes first, so that it never sees its desktop go; the desktop
// (whose sway keeps its files only if told before it stops) after the
// decision to keep them.
ViewerSession::~ViewerSession() {
    mRun.reset();
    if (mKeepFiles || ::testing::Test::HasFailure()) {
        mScratch.keep();
        mDesktop->keepFiles();
        std::cerr << "viewer output and pictures kept in " << mScratch.path().string() << "\n";
    }
    mDesktop.reset();
}

std::optional<ViewerSession::Clock::time_point> ViewerSession::waitUntilMapped() {
    return mDesktop->waitUntilMapped(kTitle, mRun->startTimeout(),
                                     [this] { return mRun->hasExited(); });
}

bool ViewerSession::waitUntilInteractive() {
    if (!waitUntilMapped().has_value()) {
        return false;
    }
    if (mDesktop->isSway()) {
        return true;
    }
    if (!mDesktop->focusWindow()) {
        return false;
    }
    // The X server hands our later keys to the focused window in the order we
    // send them, whether or not the viewer has read its focus event yet.
    return !mRun->reportsSeen() || sync();
}

bool ViewerSession::sync() {
    if (mDesktop->isSway()) {
        return waitForKeyEchoes();
    }
    // The wheel needs the pointer over the window; with no button held, moving
    // it there changes nothing in the viewer.
    mDesktop->movePointer(1, 1);
    return waitForWheelReport();
}

bool ViewerSession::syncInPlace() {
    return mDesktop->isSway() ? waitForKeyEchoes() : waitForWheelReport();
}

bool ViewerSession::waitForWheelReport() {
    mDesktop->pressButton(kWheelUp);
    mDesktop->releaseButton(kWheelUp);
    ++mExpectedReports; // SDL makes one wheel event of a press and release
    const bool handled = waitUntil([this] { return unhandledEventReports() >= mExpectedReports; },
                                   mRun->startTimeout());
    // Reports we did not foresee must not make the next sync return early.
    mExpectedReports = std::max(mExpectedReports, unhandledEventReports());
    return handled;
}

// The viewer echoes every key press on standard output, Shift's too, after
// handling the events that came before it.
bool ViewerSession::waitForKeyEchoes() {
    const bool echoed =
        waitUntil([this] { return mRun->keyEchoes() >= mExpectedEchoes; }, kEchoTimeout);
    // The count follows what came: one echo gone missing must not hold up
    // every later wait, nor one more than foreseen end the next early.
    mExpectedEchoes = mRun->keyEchoes();
    return echoed;
}

void ViewerSession::tapKey(KeySym key, bool shift) {
    mDesktop->tapKey(key, shift);
    if (mDesktop->isSway()) {
        mExpectedEchoes += shift ? 2 : 1;
        waitForKeyEchoes();
        return;
    }
    if (!mRun->reportsSeen()) {
        return;
    }
    mExpectedReports += unhandledReportsOfTap(key, shift);
    // One key at a time, as a user types: a burst may let SDL merge a release
    // into an auto-repeat. If a report still goes missing, the count follows
    // what came, so that only the wheel can end the next sync.
    if (!waitUntil([this] { return unhandledEventReports() >= mExpectedReports; }, kTapTimeout)) {
        mExpectedReports = unhandledEventReports();
    }
}

Image ViewerSession::drawWith(KeySym key, bool shift) {
    const Image before = capture();
    tapKey(key, shift);
    return waitForPicture([&](const Image& now) { return mDesktop->showsNewFrame(now, before); });
}

Image ViewerSession::settledCapture() {
    sync();
    settle();
    return capture();
}

void ViewerSession::drag(unsigned int button, PointerAt from, const std::vector<PointerAt>& path) {
    mDesktop->movePointer(from.x, from.y);
    mDesktop->pressButton(button);
    for (const PointerAt& at : path) {
        mDesktop->movePointer(at.x, at.y);
    }
    mDesktop->releaseButton(button);
}

void ViewerSession::record(const Image& picture, const std::string& name) const {
    picture.savePpm(mScratch.file(name + ".ppm"));
}

::testing::AssertionResult ViewerSession::closesWithStatusZero() {
    if (!requestClose()) {
        return ::testing::AssertionFailure() << "sway could not be asked to close the window";
    }
    return endedWithStatusZero();
}
