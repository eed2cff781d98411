// Faults from outside the program: its X server going away, and the user's
// interrupt or a termination request arriving at any moment after the window
// is up, whatever the viewer is busy with.
#include "ChildProcess.h"
#include "GreekSculpture.h"
#include "ModelWriter.h"
#include "Polling.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const std::string kLoaded = "Scene uploaded successfully";
const std::string kModelPath = "fichiers3DS/greek_sculpture.3ds";
constexpr std::size_t kLargeModelFaces = 300000;
constexpr unsigned int kLeftButton = 1;
constexpr unsigned int kRightButton = 3;
constexpr auto kGoneTimeout = std::chrono::seconds(10);
constexpr auto kBusyTimeout = std::chrono::seconds(10);
// Enough key-downs that the typist is still at it whenever the fault comes.
constexpr int kTypistRepeats = 5000;
constexpr int kKeysBeforeFault = 20;

// The moments a fault can strike, from the viewer's point of view.
enum class Moment {
    kRightAfterMap,
    kWhileLoading,
    kIdle,
    kWhileTyping,
    kDuringDrag,
    kDuringResize
};

const char* nameOf(Moment moment) {
    switch (moment) {
    case Moment::kRightAfterMap:
        return "RightAfterMap";
    case Moment::kWhileLoading:
        return "WhileLoading";
    case Moment::kIdle:
        return "Idle";
    case Moment::kWhileTyping:
        return "WhileTyping";
    case Moment::kDuringDrag:
        return "DuringDrag";
    case Moment::kDuringResize:
        return "DuringResize";
    }
    return "Unknown";
}

// The window is up before the model is loaded; a large model keeps the viewer
// at it long enough for a fault to strike in the middle.
ViewerSession::Options optionsFor(Moment moment) {
    ViewerSession::Options options;
    if (moment == Moment::kWhileLoading) {
        options.withModel = false;
        options.prepareFolder = [](const ScratchFolder& folder) {
            const std::string path = folder.file(kModelPath);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            const GreekSculpture sculpture = GreekSculpture::withFaceTarget(kLargeModelFaces);
            ASSERT_TRUE(ModelWriter::write(sculpture.meshes(), path, "3ds"));
        };
    }
    return options;
}

bool waitUntilMapped(ViewerSession& session) {
    return waitUntil(
        [&session] {
            const std::optional<XClient::Window> window =
                session.x().findWindowByTitle(ViewerSession::kTitle);
            return window.has_value() && session.x().isViewable(*window);
        },
        ViewerSession::kStartTimeout, std::chrono::milliseconds(1));
}

// Another X client typing into the focused window without pause, so that key
// events are still streaming in when the fault comes. It outlives our own
// connection, and dies with the server in its own process, not in ours.
std::unique_ptr<ChildProcess> startTypist(const ViewerSession& session) {
    ChildProcess::Launch launch;
    launch.program = "xdotool";
    launch.arguments = {
        "xdotool", "key",     "--delay", "2", "--repeat", std::to_string(kTypistRepeats),
        "x",       "shift+x", "t",       "p"};
    // The outer display must not leak in: a second DISPLAY entry would be ignored.
    launch.environment = ChildProcess::without(ChildProcess::currentEnvironment(), {"DISPLAY"});
    launch.environment.push_back("DISPLAY=" + session.displayName());
    return std::make_unique<ChildProcess>(launch);
}

// The user's work around a fault: reach() does the first half and returns
// with the viewer in the middle of it, the fault strikes, and carryOn() does
// the second half where the display is still there to take it.
class Busy {
public:
    Busy(ViewerSession& session, Moment moment) : mSession(session), mMoment(moment) {}

    // Brings the viewer to the moment; false if it never got there.
    bool reach() {
        switch (mMoment) {
        case Moment::kRightAfterMap:
            return waitUntilMapped(mSession);
        case Moment::kWhileLoading:
            // Nothing reported yet: the first load is still going on.
            return waitUntilMapped(mSession) && mSession.standardOutput().empty();
        case Moment::kIdle:
            return mSession.waitUntilInteractive() && mSession.sync();
        case Moment::kWhileTyping:
            if (!mSession.waitUntilInteractive()) {
                return false;
            }
            mTypist = startTypist(mSession);
            // Key echoes wait in the viewer's buffer; the unbuffered reports of
            // the releases show at once that keys are being handled.
            return waitUntil(
                [this] { return mSession.unhandledEventReports() >= kKeysBeforeFault; },
                kBusyTimeout);
        case Moment::kDuringDrag:
            if (!mSession.waitUntilInteractive()) {
                return false;
            }
            mSession.x().movePointer(mSession.window(), 350, 350);
            mSession.x().pressButton(mDragButton);
            moveAlong(0);
            return true;
        case Moment::kDuringResize:
            if (!mSession.waitUntilInteractive()) {
                return false;
            }
            resizeSeveralTimes(0);
            return true;
        }
        return false;
    }

    // The rest of the user's work once the fault has struck, if the display is left.
    void carryOn() {
        switch (mMoment) {
        case Moment::kDuringDrag:
            moveAlong(1);
            mSession.x().releaseButton(mDragButton);
            break;
        case Moment::kDuringResize:
            resizeSeveralTimes(1);
            break;
        default:
            break;
        }
    }

    void useRightButton() { mDragButton = kRightButton; }

private:
    void moveAlong(int half) {
        for (int step = 0; step < 20; ++step) {
            const int x = half == 0 ? 350 + 8 * step : 510 - 8 * step;
            mSession.x().movePointer(mSession.window(), x, 350 + (step % 5));
        }
    }
    void resizeSeveralTimes(int half) {
        const int sizes[][2] = {{900, 500}, {400, 700}, {960, 800}, {640, 480}, {700, 700}};
        for (const auto& size : sizes) {
            const int shrink = half * 20;
            mSession.x().resize(mSession.window(), size[0] - shrink, size[1] - shrink);
        }
    }

    ViewerSession& mSession;
    Moment mMoment;
    unsigned int mDragButton = kLeftButton;
    std::unique_ptr<ChildProcess> mTypist;
};

// ---------------------------------------------------------------------------
// The X server goes away under the viewer: it must end, with a failure status,
// and not spin on for ever in its poll loop.

class ServerGone : public ::testing::TestWithParam<Moment> {};

TEST_P(ServerGone, EndsTheViewerPromptlyWithAFailureStatus) {
    ViewerSession session(optionsFor(GetParam()));
    Busy busy(session, GetParam());
    ASSERT_TRUE(busy.reach()) << "the viewer never got to the moment";
    const int reportsBefore = session.unhandledEventReports();

    const auto gone = std::chrono::steady_clock::now();
    session.stopServer();
    const std::optional<int> status = session.waitForExit(kGoneTimeout);
    ASSERT_TRUE(status.has_value())
        << "still running " << kGoneTimeout.count() << " s after its X server went away";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - gone);
    std::cout << "ended " << took.count() << " ms after the server, with "
              << ChildProcess::describe(*status) << ", after " << reportsBefore
              << " unhandled-event reports\n";
    // A crash on the way out is a fault too: the ending must be an exit of its own.
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status) << "\n"
                                    << session.standardError();
    EXPECT_NE(WEXITSTATUS(*status), 0);
    // Xlib's own I/O error handler says which display was lost, in one of two
    // forms depending on how the read failed: "X connection to :N broken" for a
    // closed pipe, "XIO:  fatal IO error N (...) on X server ":N"" otherwise.
    const std::string errors = session.standardError();
    EXPECT_TRUE(errors.find("X connection to ") != std::string::npos ||
                errors.find("on X server \"") != std::string::npos)
        << "no word of the lost display on standard error:\n"
        << errors;
}

INSTANTIATE_TEST_SUITE_P(Moments, ServerGone,
                         ::testing::Values(Moment::kWhileLoading, Moment::kIdle,
                                           Moment::kWhileTyping, Moment::kDuringDrag,
                                           Moment::kDuringResize),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             return std::string(nameOf(info.param));
                         });

// ---------------------------------------------------------------------------
// SIGINT and SIGTERM are a quit request at any moment: the normal teardown,
// with the second load, and status 0.

struct SignalAt {
    int signalNumber;
    Moment moment;
    bool rightDrag;

    friend void PrintTo(const SignalAt& at, std::ostream* out) {
        *out << (at.signalNumber == SIGINT ? "SIGINT " : "SIGTERM ") << nameOf(at.moment);
    }
};

// The load report comes first and last, and never in between.
AssertionResult loadedAtStartAndAtShutdownOnly(const std::vector<std::string>& lines) {
    const auto loads = std::count(lines.begin(), lines.end(), kLoaded);
    if (lines.size() < 2 || lines.front() != kLoaded || lines.back() != kLoaded || loads != 2) {
        return AssertionFailure() << lines.size() << " lines, " << loads
                                  << " load reports; first \""
                                  << (lines.empty() ? "" : lines.front()) << "\", last \""
                                  << (lines.empty() ? "" : lines.back()) << "\"";
    }
    return AssertionSuccess();
}

class Signalled : public ::testing::TestWithParam<SignalAt> {};

TEST_P(Signalled, TearsDownNormallyAndEndsWithStatusZero) {
    const SignalAt at = GetParam();
    ViewerSession session(optionsFor(at.moment));
    Busy busy(session, at.moment);
    if (at.rightDrag) {
        busy.useRightButton();
    }
    ASSERT_TRUE(busy.reach()) << "the viewer never got to the moment";
    session.signal(at.signalNumber);
    busy.carryOn();

    ASSERT_TRUE(session.endedWithStatusZero()) << session.standardError();
    const std::vector<std::string> lines = session.outputLines();
    EXPECT_TRUE(loadedAtStartAndAtShutdownOnly(lines));
    std::cout << lines.size() - 2 << " key echoes before the end\n";
}

std::vector<SignalAt> signalMoments() {
    std::vector<SignalAt> cases;
    for (int signalNumber : {SIGINT, SIGTERM}) {
        cases.push_back({signalNumber, Moment::kRightAfterMap, false});
        cases.push_back({signalNumber, Moment::kWhileLoading, false});
        cases.push_back({signalNumber, Moment::kWhileTyping, false});
        cases.push_back({signalNumber, Moment::kDuringDrag, false});
        cases.push_back({signalNumber, Moment::kDuringDrag, true});
        cases.push_back({signalNumber, Moment::kDuringResize, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, Signalled, ::testing::ValuesIn(signalMoments()),
                         [](const ::testing::TestParamInfo<SignalAt>& info) {
                             const SignalAt& at = info.param;
                             return std::string(at.signalNumber == SIGINT ? "Sigint" : "Sigterm") +
                                    nameOf(at.moment) + (at.rightDrag ? "Right" : "");
                         });

} // namespace
