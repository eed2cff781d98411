#include "TestDesktop.h"

#include "Deadlines.h"
#include "Openbox.h"
#include "Polling.h"
#include "ScenePictures.h"
#include "SwayUser.h"

namespace {

// How often the wait for the window checks that the viewer still runs; the
// window's map itself is seen when it comes, which the start-up measurement
// takes its time from.
constexpr auto kWatchInterval = std::chrono::milliseconds(1);
// How often to read the window back while waiting for a picture: XGetImage
// is quick, but grim is a program of its own, which takes some milliseconds
// each time.
constexpr auto kXCaptureInterval = std::chrono::milliseconds(10);
constexpr auto kGrimInterval = std::chrono::milliseconds(50);

} // namespace

TestDesktop::TestDesktop(const Options& options, const ScratchFolder& scratch)
    : mDisplaySetting(options.display) {
    if (options.kind == Kind::kSway) {
        mSway = std::make_unique<SwayUser>(options.outputScale);
        return;
    }
    if (options.display != DisplaySetting::kOwnServer) {
        return;
    }
    if (options.server.name.empty()) {
        mServer =
            std::make_unique<XvfbServer>(scratch.file("xvfb.log"), scratch.file("xvfb.xauthority"));
        mDisplay = mServer->display();
    } else {
        mDisplay = options.server;
    }
    mX = std::make_unique<XClient>(mDisplay);
    mX->watchMappedWindows(); // before the viewer can map its window
    if (options.kind == Kind::kOpenbox) {
        mManager = std::make_unique<Openbox>(mDisplay, scratch);
    }
}

// Each part goes before what it runs on: our connection and the manager
// before their server, so that neither sees it die; sway, which runs on
// nothing of theirs, last.
TestDesktop::~TestDesktop() {
    mX.reset();
    mManager.reset();
    mServer.reset();
}

std::vector<std::string> TestDesktop::clientEnvironment() const {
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
    if (mDisplaySetting == DisplaySetting::kEmpty) {
        return {"DISPLAY="};
    }
    return {};
}

std::optional<TestDesktop::Clock::time_point>
TestDesktop::waitUntilMapped(const std::string& title, std::chrono::milliseconds timeout,
                             const std::function<bool()>& gaveUp) {
    if (mSway) {
        return waitUntilShownBySway(title, timeout, gaveUp);
    }
    const auto deadline = Clock::now() + scaledDeadline(timeout);
    while (mWindow == 0 && Clock::now() < deadline && !gaveUp()) {
        const std::optional<XClient::MappedWindow> mapped = mX->nextMappedWindow(kWatchInterval);
        if (!mapped.has_value()) {
            continue;
        }
        // A manager maps the window in its frame, then the frame: the window
        // is viewable once the frame's map reaches us.
        const std::optional<Window> found = mX->findWindowByTitleIn(mapped->window, title);
        if (found.has_value() && mX->isViewable(*found)) {
            mWindow = *found;
            mMappedAt = mapped->at;
        }
    }
    if (mWindow == 0) {
        return std::nullopt;
    }
    return mMappedAt;
}

std::optional<TestDesktop::Clock::time_point>
TestDesktop::waitUntilShownBySway(const std::string& title, std::chrono::milliseconds timeout,
                                  const std::function<bool()>& gaveUp) {
    bool shown = false;
    waitUntil(
        [&] {
            shown = mSway->findWindow(title);
            return shown || gaveUp();
        },
        timeout);
    if (!shown) {
        return std::nullopt;
    }
    return Clock::now();
}

bool TestDesktop::focusWindow() {
    if (mManager) {
        return activateThroughManager();
    }
    mX->focus(mWindow);
    return true;
}

bool TestDesktop::activateThroughManager() {
    mX->askManagerToActivate(mWindow);
    return waitUntil([this] { return mX->focusedWindow() == mWindow; }, kManagerTimeout);
}

bool TestDesktop::waitForWindowSize(int width, int height) {
    return waitUntil(
        [&] {
            const XClient::Size size = mX->size(mWindow);
            return size.width == width && size.height == height;
        },
        kManagerTimeout);
}

bool TestDesktop::closeWindow() {
    if (mSway) {
        return mSway->closeWindow();
    }
    mX->sendDeleteWindow(mWindow);
    return true;
}

void TestDesktop::tapKey(KeySym key, bool shift) {
    if (mSway) {
        mSway->tapKey(key, shift);
    } else {
        mX->tapKey(key, shift);
    }
}

void TestDesktop::movePointer(int x, int y) {
    if (mSway) {
        mSway->movePointer(x, y);
    } else {
        mX->movePointer(mWindow, x, y);
    }
}

void TestDesktop::pressButton(unsigned int button) {
    if (mSway) {
        mSway->pressButton(button);
    } else {
        mX->pressButton(button);
    }
}

void TestDesktop::releaseButton(unsigned int button) {
    if (mSway) {
        mSway->releaseButton(button);
    } else {
        mX->releaseButton(button);
    }
}

Image TestDesktop::capture() {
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

Image TestDesktop::captureOnce() {
    return mSway ? mSway->capture() : mX->capture(mWindow);
}

Image TestDesktop::waitForPicture(const std::function<bool(const Image&)>& accept) {
    Image last;
    waitUntil(
        [&] {
            last = capture();
            return accept(last);
        },
        kFrameTimeout, captureInterval());
    return last;
}

// An X server shows what was drawn last until the next frame. sway puts a
// window in its tree a little before it shows it: for a tenth of a second or
// two the picture is sway's grey background, then the undrawn buffer's black.
// There a new frame must also be a drawn one, of the white clear colour.
bool TestDesktop::showsNewFrame(const Image& now, const Image& before) const {
    if (now.differingPixels(before) == 0) {
        return false;
    }
    return !mSway || ScenePictures::isDrawnFrame(now);
}

std::chrono::milliseconds TestDesktop::captureInterval() const {
    return mSway ? kGrimInterval : kXCaptureInterval;
}

void TestDesktop::stopServer() {
    mX.reset();
    mServer.reset();
}

void TestDesktop::keepFiles() {
    if (mSway) {
        mSway->keepFiles();
    }
}
