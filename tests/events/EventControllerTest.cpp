// The event loop in a real Mesa context, fed SDL events: a quit request ends
// it, window-size events reach the next frame's viewport and aspect without a
// frame of their own, every event it does not bind prints one line on
// standard error and changes nothing, and the refresh timer pushes its event
// at its period.
#include "EventFixture.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

SDL_Window* testWindow() {
    return GlTestContext::window();
}

void flushQueue() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::vector<SDL_Event> pollUserEvents() {
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type >= SDL_USEREVENT) {
            events.push_back(event);
        }
    }
    return events;
}

} // namespace

// ---------------------------------------------------------------------------
// Quit

using QuitRequest = EventControllerFixture;

TEST_F(QuitRequest, EndsTheLoopAndTouchesNothing) {
    modele->Redimensionnement(123, 45);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ConsoleCapture out(1);
    ConsoleCapture err(2);

    EXPECT_TRUE(handle(quit));

    EXPECT_EQ(modele->getLargeurFenetre(), 123u);
    EXPECT_EQ(modele->getHauteurFenetre(), 45u);
    EXPECT_EQ(modele->getMAngleRotation(), 0.0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), "");
}

// ---------------------------------------------------------------------------
// Window events and the refresh event read the window size back

struct SizeEventCase : NamedCase {
    Uint32 type;
    Uint8 windowEvent;
};

// The window is made non-square for these cases, so that a width and height
// handed over swapped, or taken from the event's own data, show.
class WindowSizeEvents : public EventControllerFixture,
                         public ::testing::WithParamInterface<SizeEventCase> {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    void SetUp() override {
        EventControllerFixture::SetUp();
        SDL_SetWindowSize(testWindow(), kWidth, kHeight);
    }
    void TearDown() override {
        SDL_SetWindowSize(testWindow(), GlTestContext::kWidth, GlTestContext::kHeight);
    }

    SDL_Event makeEvent() {
        SDL_Event event{};
        event.type = GetParam().type;
        if (event.type == SDL_WINDOWEVENT) {
            event.window.windowID = SDL_GetWindowID(testWindow());
            event.window.event = GetParam().windowEvent;
            event.window.data1 = 321;
            event.window.data2 = 123;
        } else {
            event.user.data1 = &*modele;
        }
        return event;
    }
};

TEST_P(WindowSizeEvents, StoreTheWindowSizeInTheModelWithoutDrawing) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(testWindow(), &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    modele->Redimensionnement(123, 45);
    const SDL_Event event = makeEvent();
    ConsoleCapture out(1);
    ConsoleCapture err(2);

    EXPECT_FALSE(handle(event));

    EXPECT_EQ(modele->getLargeurFenetre(), static_cast<unsigned>(width));
    EXPECT_EQ(modele->getHauteurFenetre(), static_cast<unsigned>(height));
    EXPECT_EQ(modele->getMAngleRotation(), 0.0) << "a size event drew a frame";
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), "");
}

// The new size is only applied by the next frame a key draws: its viewport and
// its projection's aspect ratio come from the window, not from the hand-set size.
TEST_P(WindowSizeEvents, ReachTheNextFrameThroughViewportAndAspect) {
    modele->Redimensionnement(123, 45);
    modele->Update();
    const SDL_Event event = makeEvent();

    EXPECT_FALSE(handle(event));
    modele->Update();

    const std::array<int, 4> viewport = readViewport();
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    // 640 / 480, the aspect GLU is handed by a frame of this window.
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX),
                      gluPerspectiveMatrix(ViewerFacts::kOpeningAngle, 4.0 / 3.0,
                                           ViewerFacts::kNear, ViewerFacts::kFar));
}

const SizeEventCase kSizeEvents[] = {
    {{"Shown"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN},
    {{"Exposed"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED},
    {{"Moved"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED},
    {{"Resized"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED},
    {{"SizeChanged"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED},
    {{"FocusGained"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
    {{"FocusLost"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},
    {{"Close"}, SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
    {{"Refresh"}, SDL_USEREVENT, 0},
};
INSTANTIATE_TEST_SUITE_P(Routing, WindowSizeEvents, ::testing::ValuesIn(kSizeEvents), CaseName());

// ---------------------------------------------------------------------------
// Events without a binding

struct UnhandledCase : NamedCase {
    SDL_Event (*make)();
};

SDL_Event keyUpOfShiftX() {
    SDL_Event event = keyDown(SDLK_x, KMOD_LSHIFT);
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event wheelUp() {
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(testWindow());
    event.wheel.y = 1;
    event.wheel.mouseX = 40;
    event.wheel.mouseY = 50;
    return event;
}

SDL_Event textInputX() {
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(testWindow());
    std::strcpy(event.text.text, "x");
    return event;
}

// Only 0x8000 is the refresh event; the next user event type is not.
SDL_Event otherUserEvent() {
    SDL_Event event{};
    event.type = SDL_USEREVENT + 1;
    return event;
}

class UnhandledEvents : public EventControllerFixture,
                        public ::testing::WithParamInterface<UnhandledCase> {};

TEST_P(UnhandledEvents, WriteOneLineOnStandardErrorAndChangeNothing) {
    modele->Redimensionnement(123, 45);
    const Vec3 eyeBefore = eye();
    const Vec3 aimBefore = aim();
    const SDL_Event event = GetParam().make();
    ConsoleCapture out(1);
    ConsoleCapture err(2);

    EXPECT_FALSE(handle(event));

    const std::string message = err.text();
    EXPECT_EQ(message.size(), 23u);
    EXPECT_EQ(message, ViewerFacts::kUnhandledEvent);
    EXPECT_EQ(out.text(), "");
    EXPECT_EXACT_VALUE(eye(), eyeBefore);
    EXPECT_EXACT_VALUE(aim(), aimBefore);
    EXPECT_EQ(modele->getLargeurFenetre(), 123u);
    EXPECT_EQ(modele->getHauteurFenetre(), 45u);
    EXPECT_EQ(modele->getMAngleRotation(), 0.0);
    EXPECT_EQ(MouseData::mousex, 0);
    EXPECT_EQ(MouseData::mousey, 0);
    EXPECT_FALSE(MouseData::leftButtonPressed || MouseData::middleButtonPressed ||
                 MouseData::rightButtonPressed);
}

const UnhandledCase kUnhandledEvents[] = {
    {{"KeyUp"}, keyUpOfShiftX},
    {{"MouseWheel"}, wheelUp},
    {{"TextInput"}, textInputX},
    {{"UserEvent0x8001"}, otherUserEvent},
};
INSTANTIATE_TEST_SUITE_P(Routing, UnhandledEvents, ::testing::ValuesIn(kUnhandledEvents),
                         CaseName());

// ---------------------------------------------------------------------------
// Refresh timer

struct IntervalCase : NamedCase {
    Uint32 milliseconds;
};

class RefreshTimer : public EventControllerFixture,
                     public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(RefreshTimer, PushesOneRefreshEventCarryingTheModelAndKeepsItsPeriod) {
    flushQueue();

    EXPECT_EQ(
        WrapperSDL::EventController::CreateTimerRefreshFrame(GetParam().milliseconds, &*modele),
        GetParam().milliseconds);

    const std::vector<SDL_Event> pushed = pollUserEvents();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].type, static_cast<Uint32>(SDL_USEREVENT));
    EXPECT_EQ(pushed[0].user.data1, static_cast<void*>(&*modele));
    EXPECT_EQ(pushed[0].user.data2, nullptr);
    EXPECT_EQ(pushed[0].user.code, 0);
}

// The viewer's own period, and two others that a callback must hand back as well.
const IntervalCase kIntervals[] = {
    {{"Every20ms"}, 20},
    {{"Every1ms"}, 1},
    {{"Every1000ms"}, 1000},
};
INSTANTIATE_TEST_SUITE_P(Intervals, RefreshTimer, ::testing::ValuesIn(kIntervals), CaseName());

// ---------------------------------------------------------------------------
// Poll loop

using EventLoop = EventControllerFixture;

TEST_F(EventLoop, HandlesTheEventsQueuedBehindTheQuitRequestThenReturns) {
    flushQueue();
    modele->Redimensionnement(123, 45);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event key = keyDown(SDLK_x);
    SDL_Event refresh{};
    refresh.type = SDL_USEREVENT;
    refresh.user.data1 = &*modele;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    ASSERT_EQ(SDL_PushEvent(&refresh), 1);
    ConsoleCapture out(1);

    WrapperSDL::EventController::DoEventsLoop(testWindow(), &*modele);

    EXPECT_NE(out.text().find(ViewerFacts::keyEcho("X")), std::string::npos);
    EXPECT_EQ(eye()[0], -100.0);                                     // 0 - 100: the x key
    EXPECT_EQ(modele->getMAngleRotation(), ViewerFacts::kAngleStep); // its one frame
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(testWindow(), &width, &height);
    EXPECT_EQ(modele->getLargeurFenetre(), static_cast<unsigned>(width));
    EXPECT_EQ(modele->getHauteurFenetre(), static_cast<unsigned>(height));
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}
