// A termination request as the refresh timer hands it to the event loop, in
// a process of its own per case (the request is the process's own, once):
// the same signal delivered twice at once is one request, turned into one
// quit event; and a request that meets SDL's full event queue waits there,
// to be queued at the first tick after room is made. SDL's queue is filled
// by the test itself, in this process: in the program it fills only after
// the main thread has been held for some 22 minutes, at 50 refresh events a
// second. A request made before the loop starts ends the program when its
// start-up deadline (SIGALRM) comes, unless the loop has started by then:
// here SIGALRM is raised by hand, in place of the ten seconds' alarm, which
// the end-to-end tests wait for. A signal ignored before install() stays
// ignored, and one handled before it goes back to its handler once requests
// are final.
#include "events/TerminationRequest.h"
#include "CaseTable.h"
#include "ViewerFacts.h"
#include "app/WrapperSDL.h"
#include "events/EventController.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

constexpr Uint32 kRefreshPeriodMs = 20;
// Far above SDL's 65,535: a queue that never refused would end the filling.
constexpr int kMostEventsToQueue = 1 << 20;

class TerminationRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the program does: the two signals are TerminationRequest's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        TerminationRequest::install();
        // The timer ticks only once the event loop runs.
        TerminationRequest::eventLoopStarts();
    }
    void TearDown() override {
        TerminationRequest::makeRequestsFinal();
        SDL_Quit();
    }

    // One tick of the refresh timer.
    static void tick() {
        WrapperSDL::EventController::CreateTimerRefreshFrame(kRefreshPeriodMs, nullptr);
    }
    static int queuedQuitEvents() {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT);
    }
    // Pushes refresh events until the queue refuses one; how many it took.
    static int fillQueue() {
        SDL_Event refresh{};
        refresh.type = SDL_USEREVENT;
        int queued = 0;
        while (queued < kMostEventsToQueue && SDL_PushEvent(&refresh) == 1) {
            ++queued;
        }
        return queued;
    }
};

struct Deliveries : NamedCase {
    int first;
    int second;
};

// `timeout` sends its signal twice; a wrapper passing on a terminal's Ctrl+C
// adds its own, and a user may send SIGTERM to a program interrupted.
const Deliveries kDeliveredTwice[] = {
    {{"SigtermTwice"}, SIGTERM, SIGTERM},
    {{"SigintTwice"}, SIGINT, SIGINT},
    {{"SigintThenSigterm"}, SIGINT, SIGTERM},
};

class DeliveredTwiceAtOnce : public TerminationRequestTest,
                             public ::testing::WithParamInterface<Deliveries> {};

// Had the second delivery been taken for a second request, it would have
// ended this process, killed by the signal.
TEST_P(DeliveredTwiceAtOnce, IsOneRequestAndOneQuitEvent) {
    ASSERT_EQ(raise(GetParam().first), 0);
    ASSERT_EQ(raise(GetParam().second), 0);

    tick();
    tick();
    EXPECT_EQ(queuedQuitEvents(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, DeliveredTwiceAtOnce, ::testing::ValuesIn(kDeliveredTwice),
                         CaseName());

// Once the event loop is over, as in the second load and the teardown.
using AfterTheEventLoop = TerminationRequestTest;

// On a busy machine `timeout`'s second delivery can come after the loop has
// ended on its first: that is still the request the loop ended on.
TEST_F(AfterTheEventLoop, TheRequestDeliveredAgainAtOnceIsStillThatRequest) {
    ASSERT_EQ(raise(SIGINT), 0);
    TerminationRequest::makeRequestsFinal();
    ASSERT_EQ(raise(SIGINT), 0);
    SUCCEED() << "not killed by the second delivery";
}

TEST_F(AfterTheEventLoop, ARequestLaterEndsTheProgramKilledByItsSignal) {
    ASSERT_EQ(raise(SIGINT), 0);
    TerminationRequest::makeRequestsFinal();
    std::this_thread::sleep_for(2 * ViewerFacts::kSameRequestWindow);
    EXPECT_EXIT(raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(AfterTheEventLoop, AFirstRequestEndsTheProgramKilledByItsSignal) {
    TerminationRequest::makeRequestsFinal();
    EXPECT_EXIT(raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

struct Request : NamedCase {
    int signalNumber;
};

const Request kRequests[] = {{{"Sigterm"}, SIGTERM}, {{"Sigint"}, SIGINT}};

// During start-up: the signals are taken over, the event loop not started.
class BeforeTheEventLoop : public ::testing::TestWithParam<Request> {
protected:
    void SetUp() override { TerminationRequest::install(); }
};

TEST_P(BeforeTheEventLoop, TheDeadlineEndsTheProgramKilledByTheRequestsSignal) {
    const int signalNumber = GetParam().signalNumber;
    EXPECT_EXIT(
        {
            raise(signalNumber);
            raise(SIGALRM);
        },
        ::testing::KilledBySignal(signalNumber), "");
}

// The deadline's alarm may already be on its way as the loop starts.
TEST_P(BeforeTheEventLoop, TheDeadlineComesToNothingOnceTheLoopHasStarted) {
    ASSERT_EQ(raise(GetParam().signalNumber), 0);
    TerminationRequest::eventLoopStarts();
    ASSERT_EQ(raise(SIGALRM), 0);
    EXPECT_TRUE(TerminationRequest::awaitsQuitEvent()) << "the request was lost";
}

// Without a request SIGALRM is not the program's: it ends it, as it always did.
TEST(WithoutARequest, SigalrmEndsTheProgramByItsDefaultAction) {
    TerminationRequest::install();
    EXPECT_EXIT(raise(SIGALRM), ::testing::KilledBySignal(SIGALRM), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, BeforeTheEventLoop, ::testing::ValuesIn(kRequests), CaseName());

// The refresh timer asks on every tick; one request stands for one quit event.
using OneRequest = TerminationRequestTest;

TEST_F(OneRequest, AwaitsAQuitEventFromTheSignalUntilOneIsQueued) {
    EXPECT_FALSE(TerminationRequest::awaitsQuitEvent()) << "before any signal";
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(TerminationRequest::awaitsQuitEvent());
    EXPECT_TRUE(TerminationRequest::awaitsQuitEvent()) << "asked again before it was queued";
    TerminationRequest::quitEventQueued();
    EXPECT_FALSE(TerminationRequest::awaitsQuitEvent());
    // The same request delivered again at once asks for nothing more.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_FALSE(TerminationRequest::awaitsQuitEvent());
}

// A signal's disposition from before install(), which the program leaves a
// signal ignored there and gives back once requests are final.
using SignalAction = void (*)(int);

volatile std::sig_atomic_t gEarlierHandlerCalls = 0;
volatile std::sig_atomic_t gEarlierHandlerSignal = 0;

void earlierHandler(int signalNumber) {
    ++gEarlierHandlerCalls;
    gEarlierHandlerSignal = signalNumber;
}

void setDisposition(int signalNumber, SignalAction action) {
    struct sigaction disposition = {};
    disposition.sa_handler = action;
    sigemptyset(&disposition.sa_mask);
    ASSERT_EQ(sigaction(signalNumber, &disposition, nullptr), 0);
}

SignalAction dispositionOf(int signalNumber) {
    struct sigaction disposition = {};
    sigaction(signalNumber, nullptr, &disposition);
    return disposition.sa_handler;
}

class IgnoredBeforeInstall : public ::testing::TestWithParam<Request> {};

// As a shell without job control starts a background program with SIGINT
// ignored: the user who started it so did not mean it to end by that.
TEST_P(IgnoredBeforeInstall, StaysIgnoredBeforeAndAfterTheEventLoop) {
    const int signalNumber = GetParam().signalNumber;
    setDisposition(signalNumber, SIG_IGN);
    TerminationRequest::install();
    TerminationRequest::eventLoopStarts();

    ASSERT_EQ(raise(signalNumber), 0);
    EXPECT_FALSE(TerminationRequest::awaitsQuitEvent()) << "an ignored signal made a request";
    EXPECT_EQ(dispositionOf(signalNumber), SIG_IGN);
    TerminationRequest::makeRequestsFinal();
    ASSERT_EQ(raise(signalNumber), 0);
    SUCCEED() << "not killed by the ignored signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredBeforeInstall, ::testing::ValuesIn(kRequests), CaseName());

class HandledBeforeInstall : public ::testing::TestWithParam<Request> {};

// Once requests are final, the first one gives the signal back to the
// handler it had and is delivered to it; from then on the signal is that
// handler's alone.
TEST_P(HandledBeforeInstall, GoesBackToItsHandlerOnceRequestsAreFinal) {
    const int signalNumber = GetParam().signalNumber;
    setDisposition(signalNumber, earlierHandler);
    TerminationRequest::install();
    TerminationRequest::eventLoopStarts();
    TerminationRequest::makeRequestsFinal();

    ASSERT_EQ(raise(signalNumber), 0);
    EXPECT_EQ(gEarlierHandlerCalls, 1);
    EXPECT_EQ(gEarlierHandlerSignal, signalNumber);
    EXPECT_EQ(dispositionOf(signalNumber), earlierHandler);
    std::this_thread::sleep_for(2 * ViewerFacts::kSameRequestWindow);
    ASSERT_EQ(raise(signalNumber), 0);
    EXPECT_EQ(gEarlierHandlerCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, HandledBeforeInstall, ::testing::ValuesIn(kRequests), CaseName());

using FullEventQueue = TerminationRequestTest;

TEST_F(FullEventQueue, KeepsTheRequestUntilTheFirstTickAfterRoomIsMade) {
    const int queued = fillQueue();
    ASSERT_GT(queued, 0);
    ASSERT_LT(queued, kMostEventsToQueue) << "SDL's queue took every event pushed";
    ASSERT_EQ(raise(SIGTERM), 0);

    tick();
    EXPECT_EQ(queuedQuitEvents(), 0) << "a full queue took the quit event";
    // The event loop takes one event: room for one, which the quit event
    // must get, ahead of the tick's own refresh event.
    SDL_Event taken;
    ASSERT_EQ(SDL_PollEvent(&taken), 1);
    tick();
    EXPECT_EQ(queuedQuitEvents(), 1);
    // Queued once, never again.
    SDL_FlushEvent(SDL_USEREVENT);
    tick();
    EXPECT_EQ(queuedQuitEvents(), 1);
}

} // namespace
