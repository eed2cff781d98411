#include "EventFixture.h"

#include <GL/gl.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

constexpr char kUnhandledMessage[] = "Événement non géré\n";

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
    while (SDL_PollEvent(&event)) {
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

struct SizeEventCase {
    const char* name;
    Uint32 type;
    Uint8 windowEvent;
};

void PrintTo(const SizeEventCase& c, std::ostream* os) {
    *os << c.name;
}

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

    const auto viewport = readFloat4(GL_VIEWPORT);
    EXPECT_EQ(viewport[2], static_cast<float>(kWidth));
    EXPECT_EQ(viewport[3], static_cast<float>(kHeight));
    expectSameMatrix(readMatrix(GL_PROJECTION_MATRIX),
                     gluPerspectiveMatrix(camera().getMAngleOuvertureY(),
                                          static_cast<double>(kWidth) / kHeight, 0.2, 100000.0));
}

INSTANTIATE_TEST_SUITE_P(
    Routing, WindowSizeEvents,
    ::testing::Values(SizeEventCase{"Shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN},
                      SizeEventCase{"Exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED},
                      SizeEventCase{"Moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED},
                      SizeEventCase{"Resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED},
                      SizeEventCase{"SizeChanged", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED},
                      SizeEventCase{"FocusGained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
                      SizeEventCase{"FocusLost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},
                      SizeEventCase{"Close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
                      SizeEventCase{"Refresh", SDL_USEREVENT, 0}),
    [](const ::testing::TestParamInfo<SizeEventCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Events without a binding

struct UnhandledCase {
    const char* name;
    SDL_Event (*make)();
};

void PrintTo(const UnhandledCase& c, std::ostream* os) {
    *os << c.name;
}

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
    EXPECT_EQ(message, kUnhandledMessage);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(eye(), eyeBefore);
    EXPECT_EQ(aim(), aimBefore);
    EXPECT_EQ(modele->getLargeurFenetre(), 123u);
    EXPECT_EQ(modele->getHauteurFenetre(), 45u);
    EXPECT_EQ(modele->getMAngleRotation(), 0.0);
    EXPECT_EQ(MouseData::mousex, 0);
    EXPECT_EQ(MouseData::mousey, 0);
    EXPECT_FALSE(MouseData::leftButtonPressed || MouseData::middleButtonPressed ||
                 MouseData::rightButtonPressed);
}

INSTANTIATE_TEST_SUITE_P(Routing, UnhandledEvents,
                         ::testing::Values(UnhandledCase{"KeyUp", keyUpOfShiftX},
                                           UnhandledCase{"MouseWheel", wheelUp},
                                           UnhandledCase{"TextInput", textInputX},
                                           UnhandledCase{"UserEvent0x8001", otherUserEvent}),
                         [](const ::testing::TestParamInfo<UnhandledCase>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Refresh timer

class RefreshTimer : public EventControllerFixture, public ::testing::WithParamInterface<Uint32> {};

TEST_P(RefreshTimer, PushesOneRefreshEventCarryingTheModelAndKeepsItsPeriod) {
    flushQueue();

    EXPECT_EQ(WrapperSDL::EventController::CreateTimerRefreshFrame(GetParam(), &*modele),
              GetParam());

    const std::vector<SDL_Event> pushed = pollUserEvents();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].type, static_cast<Uint32>(SDL_USEREVENT));
    EXPECT_EQ(pushed[0].user.data1, static_cast<void*>(&*modele));
    EXPECT_EQ(pushed[0].user.data2, nullptr);
    EXPECT_EQ(pushed[0].user.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RefreshTimer, ::testing::Values(20u, 1u, 1000u));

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

    EXPECT_NE(out.text().find(echoLine("X")), std::string::npos);
    EXPECT_DOUBLE_EQ(eye()[0], -100.0);
    EXPECT_DOUBLE_EQ(modele->getMAngleRotation(), 0.3);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(testWindow(), &width, &height);
    EXPECT_EQ(modele->getLargeurFenetre(), static_cast<unsigned>(width));
    EXPECT_EQ(modele->getHauteurFenetre(), static_cast<unsigned>(height));
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}
