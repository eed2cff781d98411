// A bounded storm of user input against the running viewer: thousands of keys,
// dozens of drags with each button and dozens of resizes. Between rounds the
// viewer must still be there and answer (every key-down echoed, a bound key
// changing the picture); its resident memory must stay flat once warm; and a
// close request sent in the middle of the last round must end it with status 0.
//
// VIEWER_SOAK_SCALE=N runs N times as many rounds (a long soak; N=30 takes some
// ten minutes). Run the test program directly for that, as CTest's time limit
// is sized for the default storm:
//   VIEWER_SOAK_SCALE=30 build/tests/app/app_SoakTest
#include "ChildProcess.h"
#include "Deadlines.h"
#include "Polling.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// One round; the default storm is kRounds of them plus the closing one:
// 2200 key taps, 44 drags with each button, 33 resizes.
constexpr int kTapsPerRound = 200;
constexpr int kDragsPerButtonPerRound = 4;
constexpr int kResizesPerRound = 3;
constexpr int kRounds = 10;
// Rounds before the memory baseline: long enough to have met every window size
// and every scene, so that the allocators hold all they will need.
constexpr int kWarmUpRounds = 2;
// Mesa and the allocators keep caches that breathe a little; steady growth
// would pass these within a few rounds at the long soak's scale.
constexpr double kGrowthFraction = 0.10;
constexpr long kGrowthSlackKib = 8L * 1024;
constexpr auto kAnswerTimeout = std::chrono::seconds(30); // scaled by waitUntil
constexpr auto kBetweenTaps = std::chrono::milliseconds(2);

struct Tap {
    XClient::KeySym key;
    bool shift;
};

// Bound keys in pairs that undo each other, so the camera comes back to where
// it was and the scene stays in view, mixed with keys that draw nothing. No key
// follows itself, so SDL never takes a release and the next press for an
// auto-repeat.
const std::vector<Tap> kKeyCycle = {
    {XK_x, false},      {XK_x, true},      {XK_q, false},     {XK_y, false},  {XK_y, true},
    {XK_z, false},      {XK_z, true},      {XK_space, false}, {XK_Up, false}, {XK_Down, false},
    {XK_Left, false},   {XK_Right, false}, {XK_1, false},     {XK_e, false},  {XK_r, false},
    {XK_a, false},      {XK_a, true},      {XK_F5, false},    {XK_t, false},  {XK_p, false},
    {XK_Return, false}, {XK_Escape, true},
};
// 'a' narrows the opening angle by a fifth, Shift+'a' widens it back.
const Tap kNarrow{XK_a, false};
const Tap kWiden{XK_a, true};

// Largest first, so that the warm-up meets every size. The window stays where
// SDL centred it, at (290, 162): no size may take it past the screen's edge,
// or X refuses to read its pixels back.
const std::vector<XClient::Size> kSizes = {{960, 850}, {900, 500}, {800, 800}, {640, 480},
                                           {400, 700}, {320, 240}, {700, 700}};

// Offsets from the press point that sum to zero: a left drag turns the camera
// by their sum, a right drag moves the aim point by the last one.
const std::vector<int> kDragOffsets = {10, 20, 30, 20, 10, 0, -10, -20, -30, -20, -10, 0};
// The middle button is bound to nothing.
const unsigned int kButtons[] = {XClient::kLeftButton, XClient::kMiddleButton,
                                 XClient::kRightButton};

double soakScale() {
    const char* wanted = std::getenv("VIEWER_SOAK_SCALE");
    if (wanted == nullptr) {
        return 1.0;
    }
    // Anything but a whole, finite, positive number leaves the CI size.
    char* end = nullptr;
    errno = 0;
    const double scale = std::strtod(wanted, &end);
    if (end == wanted || *end != '\0' || errno == ERANGE || !std::isfinite(scale) || scale <= 0.0) {
        return 1.0;
    }
    return scale;
}

int keyEchoes(const ViewerSession& session) {
    const std::vector<std::string> lines = session.outputLines();
    const std::size_t echoStartSize = std::strlen(ViewerFacts::kKeyEchoStart);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, echoStartSize, ViewerFacts::kKeyEchoStart) == 0;
    }));
}

// Sends the storm and keeps count of what went out.
class Storm {
public:
    explicit Storm(ViewerSession& session) : mSession(session), mX(session.x()) {}

    // One round of taps, drags and resizes, interleaved; `halfway` runs once
    // half of the round has gone out.
    void round(const std::function<void()>& halfway = [] {}) {
        const int steps = kTapsPerRound;
        for (int step = 0; step < steps; ++step) {
            if (step == steps / 2) {
                halfway();
            }
            tap(kKeyCycle[mTaps % kKeyCycle.size()]);
            if (step % (steps / kDragsPerButtonPerRound) == 0) {
                for (unsigned int button : kButtons) {
                    drag(button);
                }
            }
            if (step % (steps / kResizesPerRound) == 1 && mResizesThisRound < kResizesPerRound) {
                resize();
            }
        }
        mResizesThisRound = 0;
    }

    void tap(Tap tap) {
        mX.tapKey(tap.key, tap.shift);
        // SDL also takes a release of Shift followed at once by the next
        // press for something it must not report; a typist leaves a moment.
        std::this_thread::sleep_for(kBetweenTaps);
        ++mTaps;
        mKeyDowns += tap.shift ? 2 : 1;
        mReports += ViewerSession::unhandledReportsOfTap(tap.key, tap.shift);
    }

    int keyDowns() const { return mKeyDowns; }
    // Unhandled-event lines the viewer owes for the taps so far.
    int reports() const { return mReports; }
    int taps() const { return mTaps; }
    int drags() const { return mDrags; }
    int motions() const { return mMotions; }
    int resizes() const { return mResizes; }

private:
    void drag(unsigned int button) {
        const int x = 350;
        const int y = 350;
        mX.movePointer(mSession.window(), x, y);
        mX.pressButton(button);
        for (std::size_t i = 0; i < kDragOffsets.size(); ++i) {
            // Vertical offsets for a right drag move the aim point in depth.
            const int dy = kDragOffsets[(i + 3) % kDragOffsets.size()];
            mX.movePointer(mSession.window(), x + kDragOffsets[i], y + dy);
            ++mMotions;
        }
        mX.movePointer(mSession.window(), x, y);
        ++mMotions;
        mX.releaseButton(button);
        ++mDrags;
    }

    void resize() {
        const XClient::Size size = kSizes[static_cast<std::size_t>(mResizes) % kSizes.size()];
        mX.resize(mSession.window(), size.width, size.height);
        ++mResizes;
        ++mResizesThisRound;
    }

    ViewerSession& mSession;
    XClient& mX;
    int mTaps = 0;
    int mKeyDowns = 0;
    int mReports = 0;
    int mDrags = 0;
    int mMotions = 0;
    int mResizes = 0;
    int mResizesThisRound = 0;
};

AssertionResult stillRunning(ViewerSession& session) {
    const std::optional<int> status = session.waitForExit(std::chrono::milliseconds(0));
    if (status.has_value()) {
        return AssertionFailure() << "the viewer ended: " << ChildProcess::describe(*status);
    }
    return AssertionSuccess();
}

// Standard error is unbuffered: once the reports of the last tap are there,
// the viewer has handled everything sent before it.
AssertionResult handledEverythingSent(ViewerSession& session, const Storm& storm) {
    if (!waitUntil([&] { return session.unhandledEventReports() >= storm.reports(); },
                   kAnswerTimeout)) {
        return AssertionFailure() << session.unhandledEventReports() << " of " << storm.reports()
                                  << " unhandled-event reports after "
                                  << scaledDeadline(kAnswerTimeout).count() << " ms";
    }
    return AssertionSuccess();
}

// Narrowing and widening the view must each show a new frame.
AssertionResult drawsOnABoundKey(ViewerSession& session, Storm& storm) {
    for (const Tap& tap : {kNarrow, kWiden}) {
        ViewerSession::settle();
        const Image before = session.capture();
        storm.tap(tap);
        const Image after = session.waitForPicture([&before](const Image& now) {
            return !now.empty() && now.differingPixels(before) > 0;
        });
        if (after.empty() || after.differingPixels(before) == 0) {
            session.record(before, "unanswered-key");
            return AssertionFailure() << "no new frame after " << (tap.shift ? "Shift+a" : "a");
        }
    }
    return AssertionSuccess();
}

AssertionResult flatAfterWarmUp(const std::vector<long>& samples) {
    const long baseline = samples[kWarmUpRounds - 1];
    const long last = samples.back();
    const long allowed = std::max(
        kGrowthSlackKib, static_cast<long>(kGrowthFraction * static_cast<double>(baseline)));
    if (last - baseline > allowed) {
        return AssertionFailure() << "resident memory grew from " << baseline << " KiB to " << last
                                  << " KiB after the warm-up; at most " << allowed
                                  << " KiB allowed";
    }
    return AssertionSuccess();
}

std::string describe(const std::vector<long>& samples) {
    std::ostringstream text;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        text << (i == 0 ? "" : " ") << samples[i];
    }
    return text.str();
}

TEST(Soak, StaysResponsiveWithFlatMemoryAndClosesMidStorm) {
    const int rounds = std::max(kWarmUpRounds + 1, static_cast<int>(kRounds * soakScale()));
    ViewerSession session;
    ASSERT_TRUE(session.waitUntilInteractive());
    // Finding the window may race with SDL's short-lived helper windows; those
    // refusals are not the storm's.
    const int errorsBefore = XClient::errorCount();
    Storm storm(session);
    std::vector<long> residentSamples;
    const auto start = std::chrono::steady_clock::now();

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        storm.round();
        ASSERT_TRUE(stillRunning(session));
        ASSERT_TRUE(handledEverythingSent(session, storm));
        ASSERT_TRUE(drawsOnABoundKey(session, storm));
        const std::optional<long> resident = session.residentKib();
        ASSERT_TRUE(resident.has_value());
        residentSamples.push_back(*resident);
    }
    EXPECT_EQ(XClient::errorCount(), errorsBefore) << "X refused some of the storm's requests";

    const int keyDownsBeforeClose = storm.keyDowns();
    storm.round([&] { session.requestClose(); });
    ASSERT_TRUE(session.endedWithStatusZero());
    const auto took =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);

    std::cout << "storm: " << storm.taps() << " key taps (" << storm.keyDowns() << " key-downs), "
              << storm.drags() << " drags (" << storm.motions() << " motions), " << storm.resizes()
              << " resizes in " << took.count() << " s\n"
              << "resident KiB after each round: " << describe(residentSamples) << "\n";
    const std::vector<std::string> lines = session.outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), ViewerFacts::kLoaded);
    EXPECT_EQ(lines.back(), ViewerFacts::kLoaded);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ViewerFacts::kLoaded), 2);
    // Every key-down is echoed, also those just before the close request: the
    // loop drains its queue before it ends.
    EXPECT_GE(keyEchoes(session), keyDownsBeforeClose);
    if (VIEWER_SANITIZED) {
        // The sanitizers' quarantine and shadow memory grow with every allocation.
        std::cout << "resident memory not judged: the viewer is built with sanitizers\n";
    } else {
        EXPECT_TRUE(flatAfterWarmUp(residentSamples));
    }
}

} // namespace
