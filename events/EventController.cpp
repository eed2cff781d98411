#include "events/EventController.h"

#include "events/MouseData.h"
#include "events/TerminationRequest.h"
#include "scene/Modele.h"

#include <cstdio>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr Uint32 kRefreshPeriodMs = 20;
constexpr double kStep = 100.0;                       // x, y, z and up/down keys
constexpr double kAimStep = 5.0;                      // left/right keys
constexpr double kZoomFactor = 1.1;                   // e and r keys
constexpr double kDragTurn = 5400.0;                  // pixels of drag for a turn of pi
constexpr char kUnhandled[] = "Événement non géré\n"; // 23 bytes in UTF-8

void resizeFromWindow(SDL_Window* window, Modele* modele) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    modele->Redimensionnement(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
}

bool* buttonFlag(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return &MouseData::leftButtonPressed;
    case SDL_BUTTON_MIDDLE:
        return &MouseData::middleButtonPressed;
    case SDL_BUTTON_RIGHT:
        return &MouseData::rightButtonPressed;
    default:
        return nullptr;
    }
}

// e moves the eye away from the aim point, r back towards it.
void zoomOut(Camera& camera) {
    const double* p = camera.getMPosition();
    const double* a = camera.getMPointDeVisee();
    camera.SetpositionX((p[0] * kZoomFactor) + a[0]);
    camera.SetpositionY((p[1] * kZoomFactor) + a[1]);
    camera.SetpositionZ((p[2] * kZoomFactor) + a[2]);
}

void zoomIn(Camera& camera) {
    const double* p = camera.getMPosition();
    const double* a = camera.getMPointDeVisee();
    camera.SetpositionX((p[0] - a[0]) / kZoomFactor);
    camera.SetpositionY((p[1] - a[1]) / kZoomFactor);
    camera.SetpositionZ((p[2] - a[2]) / kZoomFactor);
}

// Applies a bound key to the model; false for a key without a binding.
bool applyKey(SDL_Keycode key, double step, Modele* modele) {
    Camera& camera = modele->getCamera();
    const double* p = camera.getMPosition();
    const double* a = camera.getMPointDeVisee();
    switch (key) {
    case SDLK_x:
        camera.SetpositionX(p[0] + step);
        return true;
    case SDLK_y:
        camera.SetpositionY(p[1] + step);
        return true;
    case SDLK_z:
        camera.SetpositionZ(p[2] + step);
        return true;
    case SDLK_UP:
        camera.SetpositionY(p[1] + kStep);
        return true;
    case SDLK_DOWN:
        camera.SetpositionY(p[1] - kStep);
        return true;
    case SDLK_LEFT:
        camera.SetpointDeViseY(a[1] - kAimStep);
        return true;
    case SDLK_RIGHT:
        camera.SetpointDeViseY(a[1] + kAimStep);
        return true;
    case SDLK_e:
        zoomOut(camera);
        return true;
    case SDLK_r:
        zoomIn(camera);
        return true;
    case SDLK_a:
        camera.SetMAngleOuvertureY(camera.getMAngleOuvertureY() + ((kPi * step) / 1800.0));
        camera.ApplyPerspectiveProjection();
        return true;
    case SDLK_p:
        modele->SetSelection(Modele::kSolarSystem);
        return true;
    case SDLK_t:
        modele->SetSelection(Modele::kTeaPot);
        return true;
    default:
        return false;
    }
}

// A signal handler may not push events; the timer's thread may. A full queue
// (65,535 events) refuses the quit event: the request waits for the next tick.
void pushQuitForTerminationRequest() {
    if (!TerminationRequest::awaitsQuitEvent()) {
        return;
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    if (SDL_PushEvent(&quit) == 1) {
        TerminationRequest::quitEventQueued();
    }
}

} // namespace

SDL_TimerID WrapperSDL::EventController::mTimerId = 0;

void WrapperSDL::EventController::Init(SDL_Window* window, Modele* modele) {
    mTimerId = SDL_AddTimer(kRefreshPeriodMs, CreateTimerRefreshFrame, modele);
    TerminationRequest::eventLoopStarts();
    DoEventsLoop(window, modele);
    // Nothing reads refresh events, nor quit requests, once the loop is over.
    SDL_RemoveTimer(mTimerId);
    mTimerId = 0;
    TerminationRequest::makeRequestsFinal();
}

void WrapperSDL::EventController::DoEventsLoop(SDL_Window* window, Modele* modele) {
    // Never waits: after a quit request the queue is still drained, then the loop ends.
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (Handle_SDL_Event(&event, window, modele)) {
                quit = true;
            }
        }
    }
}

Uint32 WrapperSDL::EventController::CreateTimerRefreshFrame(Uint32 interval, void* param) {
    // First, so that the refresh event does not take the last place in the queue.
    pushQuitForTerminationRequest();
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.data1 = param;
    SDL_PushEvent(&event); // a full queue loses this tick; the next comes 20 ms later
    return interval;
}

bool WrapperSDL::EventController::Handle_SDL_Event(const SDL_Event* event, SDL_Window* window,
                                                   Modele* modele) {
    switch (event->type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
    case SDL_USEREVENT:
        resizeFromWindow(window, modele);
        return false;
    case SDL_KEYDOWN:
        HandleKeyDown(event->key, window, modele);
        return false;
    case SDL_MOUSEMOTION:
        HandleMotion(event->motion, window, modele);
        return false;
    case SDL_MOUSEBUTTONDOWN:
        HandleButtonDown(event->button);
        return false;
    case SDL_MOUSEBUTTONUP:
        HandleButtonUp(event->button);
        return false;
    default:
        // A console line: a failed write has nowhere left to be reported.
        std::fwrite(kUnhandled, 1, sizeof kUnhandled - 1, stderr); // NOLINT(cert-err33-c)
        return false;
    }
}

void WrapperSDL::EventController::HandleKeyDown(const SDL_KeyboardEvent& key, SDL_Window* window,
                                                Modele* modele) {
    std::printf("La touche %s a été enfoncée\n", SDL_GetKeyName(key.keysym.sym));
    const double step = (key.keysym.mod & KMOD_SHIFT) != 0 ? kStep : -kStep;
    if (applyKey(key.keysym.sym, step, modele)) {
        Redraw(window, modele);
    }
}

void WrapperSDL::EventController::HandleButtonDown(const SDL_MouseButtonEvent& button) {
    bool* pressed = buttonFlag(button.button);
    if (pressed == nullptr) {
        return;
    }
    *pressed = true;
    MouseData::mousex = button.x;
    MouseData::mousey = button.y;
}

void WrapperSDL::EventController::HandleButtonUp(const SDL_MouseButtonEvent& button) {
    bool* pressed = buttonFlag(button.button);
    if (pressed != nullptr) {
        *pressed = false;
    }
}

void WrapperSDL::EventController::HandleMotion(const SDL_MouseMotionEvent& motion,
                                               SDL_Window* window, Modele* modele) {
    if (MouseData::rightButtonPressed) {
        modele->UpdateMouseMotion(motion.x - MouseData::mousex, motion.y - MouseData::mousey);
        MouseData::mousex = motion.x;
        MouseData::mousey = motion.y;
        SDL_GL_SwapWindow(window);
    }
    // Measured from the press point, which a left drag never moves: the farther
    // the pointer is from it, the faster the camera turns.
    if (MouseData::leftButtonPressed) {
        MouseData::teta += static_cast<double>(motion.x - MouseData::mousex) * kPi / kDragTurn;
        modele->rotateView(MouseData::teta);
        SDL_GL_SwapWindow(window);
    }
}

void WrapperSDL::EventController::Redraw(SDL_Window* window, Modele* modele) {
    modele->Update();
    SDL_GL_SwapWindow(window);
}
