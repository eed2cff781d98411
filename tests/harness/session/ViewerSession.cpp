#include "ViewerSession.h"

#include <sys/wait.h>
#include <unistd.h>

#include "BuildPaths.h"
#include "Deadlines.h"
#include "Openbox.h"
#include "Polling.h"
#include "ScenePictures.h"
#include "SwayUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

constexpr unsigned int kWheelUp = 4;
constexpr auto kTapTimeout = std::chrono::milliseconds(2000);
// How often the waits for the window and for a console line check that the
// viewer still runs, and how often the latter reads its output: the start-up
// measurement takes its times from them, so a line is seen a millisecond late
// at most (the window's map is seen when it comes).
constexpr auto kWatchInterval = std::chrono::milliseconds(1);
// On sway, how long a key's echo may take: as long as a frame.
constexpr auto kEchoTimeout = ViewerSession::kFrameTimeout;
// How often to read the window back while waiting for a picture: XGetImage
// is quick, but grim is a program of its own, which takes some milliseconds
// each time.
constexpr auto kXCaptureInterval = std::chrono::milliseconds(10);
constexpr auto kGrimInterval = std::chrono::milliseconds(50);

bool contains(const std::vector<int>& descriptors, int descriptor) {
    return std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end();
}

} // namespace

int ViewerSession::unhandledReportsOfTap(KeySym key, bool shift) {
    const bool printable = key >= 0x20 && key <= 0x7e;
    return 1 + (printable ? 1 : 0) + (shift ? 1 : 0);
}

void ViewerSession::settle() {
    std::this_thread::sleep_for(kSettleTime);
}

ViewerSession::ViewerSession() : ViewerSession(Options{}) {}

ViewerSession::ViewerSession(const Options& options)
    : mStartTimeout(options.startTimeout),
      mReportsSeen(!contains(options.closedDescriptors, STDERR_FILENO) &&
                   !contains(options.stalledDescriptors, STDERR_FILENO)) {
    if (options.withModel) {
        mScratch.copyIn(modelSource(), ViewerFacts::kModelPath);
    }
    if (options.prepareFolder) {
        options.prepareFolder(mScratch);
    }
    startDesktop(options);
    startViewer(options);
}

void ViewerSession::startDesktop(const Options& options) {
    if (options.desktop == Desktop::kSway) {
        mSway = std::make_unique<SwayUser>(options.outputScale);
        return;
    }
    if (options.display == DisplaySetting::kOwnServer) {
        if (options.server.name.empty()) {
            mServer = std::make_unique<XvfbServer>(mScratch.file("xvfb.log"),
                                                   mScratch.file("xvfb.xauthority"));
            mDisplay = mServer->display();
        } else {
            mDisplay = options.server;
        }
        mX = std::make_unique<XClient>(mDisplay);
        mX->watchMappedWindows(); // before the viewer can map its window
        if (options.desktop == Desktop::kOpenbox) {
            mManager = std::make_unique<Openbox>(mDisplay, mScratch);
        }
    }
}

ViewerSession::~ViewerSession() {
    mViewer.reset();
    mX.reset();
    mManager.reset();
    mServer.reset();
    if (mKeepFiles || ::testing::Test::HasFailure()) {
        mScratch.keep();
        if (mSway) {
            mSway->keepFiles();
        }
        std::cerr << "viewer output and pictures kept in " << mScratch.path().string() << "\n";
    }
}

std::string ViewerSession::modelSource() {
    return std::string(BuildPaths::sourceDir()) + "/" + ViewerFacts::kModelPath;
}

void ViewerSession::startViewer(const Options& options) {
    ChildProcess::Launch launch;
    launch.arguments = options.launcher;
    launch.arguments.push_back(options.program.empty() ? BuildPaths::viewer() : options.program);
    launch.arguments.insert(launch.arguments.end(), options.arguments.begin(),
                            options.arguments.end());
    launch.program = launch.arguments.front();
    // Nothing of the outer session leaks in, nor a forced SDL driver: the
    // session's display and its authority file, then the options' entries,
    // each in place of any inherited variable of its name.
    std::vector<std::string> entries = desktopEnvironment(options);
    entries.insert(entries.end(), options.environment.begin(), options.environment.end());
    const bool driverAsked =
        std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            return entry.rfind("SDL_VIDEODRIVER=", 0) == 0;
        });
    launch.environment = ChildProcess::environmentFor(entries);
    if (!driverAsked) {
        launch.environment = ChildProcess::without(launch.environment, {"SDL_VIDEODRIVER"});
    }
    launch.workingDirectory = mScratch.path().string();
    launch.stdoutPath =
        options.outputFile.empty() ? mScratch.file("stdout.txt") : options.outputFile;
    launch.stderrPath = mScratch.file("stderr.txt");
    launch.closedDescriptors = options.closedDescriptors;
    launch.stdoutToPipe = options.outputToPipe;
    launch.stalledDescriptors = options.stalledDescriptors;
    launch.pipeCapacity = options.pipeCapacity;
    launch.blockedSignals = options.blockedSignals;
    mStartedAt = Clock::now();
    mViewer = std::make_unique<ChildProcess>(launch);
}

std::vector<std::string> ViewerSession::desktopEnvironment(const Options& options) const {
    if (mSway) {
        std::vector<std::string> entries = mSway->desktop().clientEnvironment();
        // Asked for by name: with Xwayland's display there too, SDL 2 could
        // take its x11 driver.
        entries.emplace_back("SDL_VIDEODRIVER=wayland");
        return entries;
    }
    if (!mDisplay.name.empty()) {
        return mDisplay.environment();
    }
    if (options.display == DisplaySetting::kEmpty) {
        return {"DISPLAY="};
    }
    return {};
}

std::optional<ViewerSession::Clock::time_point> ViewerSession::waitUntilMapped() {
    if (mSway) {
        return waitUntilShownBySway();
    }
    const auto deadline = Clock::now() + scaledDeadline(mStartTimeout);
    while (mWindow == 0 && Clock::now() < deadline && !mViewer->hasExited()) {
        const std::optional<XClient::MappedWindow> mapped = mX->nextMappedWindow(kWatchInterval);
        if (!mapped.has_value()) {
            continue;
        }
        // A manager maps the window in its frame, then the frame: the window
        // is viewable once the frame's map reaches us.
        const std::optional<Window> viewer = mX->findWindowByTitleIn(mapped->window, kTitle);
        if (viewer.has_value() && mX->isViewable(*viewer)) {
            mWindow = *viewer;
            mMappedAt = mapped->at;
        }
    }
    if (mWindow == 0) {
        return std::nullopt;
    }
    return mMappedAt;
}

std::optional<ViewerSession::Clock::time_point> ViewerSession::waitUntilShownBySway() {
    bool shown = false;
    waitUntil(
        [this, &shown] {
            shown = mSway->findWindow(kTitle);
            return shown || mViewer->hasExited();
        },
        mStartTimeout);
    if (!shown) {
        return std::nullopt;
    }
    return Clock::now();
}

bool ViewerSession::waitUntilInteractive() {
    if (!waitUntilMapped().has_value()) {
        return false;
    }
    if (mSway) {
        return true;
    }
    if (mManager) {
        if (!activateThroughManager()) {
            return false;
        }
    } else {
        mX->focus(mWindow);
    }
    // The X server hands our later keys to the focused window in the order we
    // send them, whether or not the viewer has read its focus event yet.
    return !mReportsSeen || sync();
}

bool ViewerSession::activateThroughManager() {
    mX->askManagerToActivate(mWindow);
    return waitUntil([this] { return mX->focusedWindow() == mWindow; }, kManagerTimeout);
}

bool ViewerSession::waitForWindowSize(int width, int height) {
    return waitUntil(
        [&] {
            const XClient::Size size = mX->size(mWindow);
            return size.width == width && size.height == height;
        },
        kManagerTimeout);
}

bool ViewerSession::sync() {
    if (mSway) {
        return waitForKeyEchoes();
    }
    // The wheel needs the pointer over the window; with no button held, moving
    // it there changes nothing in the viewer.
    mX->movePointer(mWindow, 1, 1);
    return waitForWheelReport();
}

bool ViewerSession::syncInPlace() {
    return mSway ? waitForKeyEchoes() : waitForWheelReport();
}

bool ViewerSession::waitForWheelReport() {
    mX->pressButton(kWheelUp);
    mX->releaseButton(kWheelUp);
    ++mExpectedReports; // SDL makes one wheel event of a press and release
    const bool handled =
        waitUntil([this] { return unhandledEventReports() >= mExpectedReports; }, mStartTimeout);
    // Reports we did not foresee must not make the next sync return early.
    mExpectedReports = std::max(mExpectedReports, unhandledEventReports());
    return handled;
}

// The viewer echoes every key press on standard output, Shift's too, after
// handling the events that came before it.
bool ViewerSession::waitForKeyEchoes() {
    const bool echoed =
        waitUntil([this] { return mOutput.count() >= mExpectedEchoes; }, kEchoTimeout);
    // The count follows what came: one echo gone missing must not hold up
    // every later wait, nor one more than foreseen end the next early.
    mExpectedEchoes = mOutput.count();
    return echoed;
}

void ViewerSession::tapKey(KeySym key, bool shift) {
    if (mSway) {
        mSway->tapKey(key, shift);
        mExpectedEchoes += shift ? 2 : 1;
        waitForKeyEchoes();
        return;
    }
    mX->tapKey(key, shift);
    if (!mReportsSeen) {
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
    return waitForPicture([&](const Image& now) { return showsNewFrame(now, before); });
}

// An X server shows what was drawn last until the next frame. sway puts a
// window in its tree a little before it shows it: for a tenth of a second or
// two the picture is sway's grey background, then the undrawn buffer's black.
// There a new frame must also be a drawn one, of the white clear colour.
bool ViewerSession::showsNewFrame(const Image& now, const Image& before) const {
    if (now.differingPixels(before) == 0) {
        return false;
    }
    return !mSway || ScenePictures::isDrawnFrame(now);
}

Image ViewerSession::settledCapture() {
    sync();
    settle();
    return capture();
}

Image ViewerSession::capture() {
    if (!mSway) {
        return captureOnce();
    }
    // grim, unlike an X server, may come back without a picture.
    Image picture;
    waitUntil(
        [&] {
            picture = captureOnce();
            return !picture.empty();
        },
        kFrameTimeout, kGrimInterval);
    return picture;
}

Image ViewerSession::captureOnce() {
    return mSway ? mSway->capture() : mX->capture(mWindow);
}

std::chrono::milliseconds ViewerSession::captureInterval() const {
    return mSway ? kGrimInterval : kXCaptureInterval;
}

Image ViewerSession::waitForPicture(const std::function<bool(const Image&)>& accept) {
    Image last;
    waitUntil(
        [&] {
            last = capture();
            return accept(last);
        },
        kFrameTimeout, captureInterval());
    return last;
}

void ViewerSession::drag(unsigned int button, PointerAt from, const std::vector<PointerAt>& path) {
    movePointer(from);
    pressButton(button);
    for (const PointerAt& at : path) {
        movePointer(at);
    }
    releaseButton(button);
}

void ViewerSession::movePointer(PointerAt at) {
    if (mSway) {
        mSway->movePointer(at.x, at.y);
    } else {
        mX->movePointer(mWindow, at.x, at.y);
    }
}

void ViewerSession::pressButton(unsigned int button) {
    if (mSway) {
        mSway->pressButton(button);
    } else {
        mX->pressButton(button);
    }
}

void ViewerSession::releaseButton(unsigned int button) {
    if (mSway) {
        mSway->releaseButton(button);
    } else {
        mX->releaseButton(button);
    }
}

bool ViewerSession::requestClose() {
    if (mSway) {
        return mSway->closeWindow();
    }
    mX->sendDeleteWindow(mWindow);
    return true;
}

void ViewerSession::stopServer() {
    mX.reset();
    mServer.reset();
}

std::string ViewerSession::standardOutput() const {
    return mOutput.text();
}

std::string ViewerSession::standardError() const {
    return mErrors.text();
}

std::vector<std::string> ViewerSession::outputLines() const {
    std::vector<std::string> lines;
    std::istringstream in(standardOutput());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> ViewerSession::readOutputLine(std::chrono::milliseconds timeout) {
    return mViewer->readOutputLine(scaledDeadline(timeout));
}

std::optional<int> ViewerSession::waitForExit(std::chrono::milliseconds timeout) {
    return mViewer->waitForExit(scaledDeadline(timeout));
}

std::optional<ViewerSession::Clock::time_point>
ViewerSession::waitForOutputLine(const std::string& start, std::chrono::milliseconds timeout) {
    const std::string lineStart = "\n" + start;
    const auto deadline = Clock::now() + scaledDeadline(timeout);
    while (true) {
        // Asked first, so that what the viewer wrote before it ended is still read.
        const bool ended = mViewer->hasExited();
        const std::string& output = mOutput.text();
        if (output.rfind(start, 0) == 0 || output.find(lineStart) != std::string::npos) {
            return Clock::now();
        }
        if (ended || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kWatchInterval);
    }
}

void ViewerSession::record(const Image& picture, const std::string& name) const {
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
    if (!requestClose()) {
        return ::testing::AssertionFailure() << "sway could not be asked to close the window";
    }
    return endedWithStatusZero();
}
