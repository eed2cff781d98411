#include "ViewerSession.h"

#include <sys/wait.h>

#include "Polling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kUnhandledReport = "Événement non géré";
constexpr unsigned int kWheelUp = 4;
// A frame is one image put from the viewer's connection; this lets one already
// on its way in from the viewer reach the screen before we read it back.
constexpr auto kSettleTime = std::chrono::milliseconds(50);
constexpr auto kTapTimeout = std::chrono::milliseconds(2000);

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// A key's release is not handled, nor is the text a printable key types (SDL
// drops control characters); Shift held around it is released too.
int unhandledReportsOfTap(unsigned long key, bool shift) {
    const bool printable = key >= 0x20 && key <= 0x7e;
    return 1 + (printable ? 1 : 0) + (shift ? 1 : 0);
}

} // namespace

const char* const ViewerSession::kTitle = "Mon Application SDL/OpenGL";

ViewerSession::ViewerSession() : ViewerSession(Options{}) {}

ViewerSession::ViewerSession(Options options) : mStartTimeout(options.startTimeout) {
    if (options.withModel) {
        mScratch.copyIn(modelSource(), "fichiers3DS/greek_sculpture.3ds");
    }
    if (options.prepareFolder) {
        options.prepareFolder(mScratch);
    }
    if (options.display == DisplaySetting::kOwnServer) {
        mServer = std::make_unique<XvfbServer>(mScratch.file("xvfb.log"));
        mX = std::make_unique<XClient>(mServer->displayName());
    }
    startViewer(options);
}

ViewerSession::~ViewerSession() {
    mViewer.reset();
    mX.reset();
    mServer.reset();
    if (::testing::Test::HasFailure()) {
        mScratch.keep();
        std::cerr << "viewer output and pictures kept in " << mScratch.path().string() << "\n";
    }
}

std::string ViewerSession::modelSource() {
    return std::string(VIEWER_SOURCE_DIR) + "/fichiers3DS/greek_sculpture.3ds";
}

void ViewerSession::startViewer(const Options& options) {
    ChildProcess::Launch launch;
    launch.arguments = options.launcher;
    launch.arguments.push_back(VIEWER_PATH);
    launch.arguments.insert(launch.arguments.end(), options.arguments.begin(),
                            options.arguments.end());
    launch.program = launch.arguments.front();
    // The outer session's display, or a forced SDL driver, must not leak in.
    launch.environment = ChildProcess::without(ChildProcess::currentEnvironment(),
                                               {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    if (mServer) {
        launch.environment.push_back("DISPLAY=" + mServer->displayName());
    } else if (options.display == DisplaySetting::kEmpty) {
        launch.environment.push_back("DISPLAY=");
    }
    launch.environment.insert(launch.environment.end(), options.environment.begin(),
                              options.environment.end());
    launch.workingDirectory = mScratch.path().string();
    launch.stdoutPath = mScratch.file("stdout.txt");
    launch.stderrPath = mScratch.file("stderr.txt");
    mViewer = std::make_unique<ChildProcess>(launch);
}

bool ViewerSession::waitUntilInteractive() {
    const bool mapped = waitUntil(
        [this] {
            if (mWindow == 0) {
                mWindow = mX->findWindowByTitle(kTitle).value_or(0);
            }
            return mWindow != 0 && mX->isViewable(mWindow);
        },
        mStartTimeout);
    if (!mapped) {
        return false;
    }
    mX->focus(mWindow);
    return sync();
}

bool ViewerSession::sync() {
    // The wheel needs the pointer over the window; with no button held, moving
    // it there changes nothing in the viewer.
    mX->movePointer(mWindow, 1, 1);
    mX->pressButton(kWheelUp);
    mX->releaseButton(kWheelUp);
    ++mExpectedReports; // SDL makes one wheel event of a press and release
    const bool handled =
        waitUntil([this] { return unhandledEventReports() >= mExpectedReports; }, mStartTimeout);
    // Reports we did not foresee must not make the next sync return early.
    mExpectedReports = std::max(mExpectedReports, unhandledEventReports());
    return handled;
}

void ViewerSession::tapKey(KeySym key, bool shift) {
    mX->tapKey(key, shift);
    mExpectedReports += unhandledReportsOfTap(key, shift);
    // One key at a time, as a user types: a burst may let SDL merge a release
    // into an auto-repeat. If a report still goes missing, the count follows
    // what came, so that only the wheel can end the next sync.
    if (!waitUntil([this] { return unhandledEventReports() >= mExpectedReports; }, kTapTimeout)) {
        mExpectedReports = unhandledEventReports();
    }
}

Screenshot ViewerSession::drawWith(KeySym key, bool shift) {
    const Screenshot before = capture();
    tapKey(key, shift);
    return waitForPicture(
        [&before](const Screenshot& now) { return now.differingPixels(before) > 0; });
}

Screenshot ViewerSession::settledCapture() {
    sync();
    std::this_thread::sleep_for(kSettleTime);
    return capture();
}

Screenshot ViewerSession::waitForPicture(const std::function<bool(const Screenshot&)>& accept) {
    Screenshot last;
    waitUntil(
        [&] {
            last = capture();
            return accept(last);
        },
        kFrameTimeout);
    return last;
}

void ViewerSession::drag(unsigned int button, PointerAt from, const std::vector<PointerAt>& path) {
    mX->movePointer(mWindow, from.x, from.y);
    mX->pressButton(button);
    for (const PointerAt& at : path) {
        mX->movePointer(mWindow, at.x, at.y);
    }
    mX->releaseButton(button);
}

void ViewerSession::stopServer() {
    mX.reset();
    mServer.reset();
}

std::string ViewerSession::standardOutput() const {
    return readWhole(mScratch.file("stdout.txt"));
}

std::string ViewerSession::standardError() const {
    return readWhole(mScratch.file("stderr.txt"));
}

std::vector<std::string> ViewerSession::outputLines() const {
    std::vector<std::string> lines;
    std::istringstream in(standardOutput());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

int ViewerSession::unhandledEventReports() const {
    return countOccurrences(standardError(), kUnhandledReport);
}

void ViewerSession::record(const Screenshot& picture, const std::string& name) const {
    picture.savePpm(mScratch.file(name + ".ppm"));
}

::testing::AssertionResult ViewerSession::endedWithStatusZero() {
    const std::optional<int> status = waitForExit();
    if (!status.has_value()) {
        return ::testing::AssertionFailure() << "the viewer did not end in time";
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return ::testing::AssertionFailure()
               << "the viewer ended with " << ChildProcess::describe(*status);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ViewerSession::closesWithStatusZero() {
    requestClose();
    return endedWithStatusZero();
}
