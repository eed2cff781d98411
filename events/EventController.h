#pragma once

#include "app/WrapperSDL.h"

#include <SDL.h>

class Modele;

// The interactive phase: a 20 ms refresh timer and a poll loop that routes every
// event by type until a quit request. Keys draw and show one frame each; mouse
// drags change the camera and show the back buffer without drawing.
class WrapperSDL::EventController {
public:
    EventController() = delete;

    static void Init(SDL_Window* window, Modele* modele);
    static void DoEventsLoop(SDL_Window* window, Modele* modele);
    // Runs on SDL's timer thread: it only pushes a refresh event, and a quit
    // event for a termination signal that has come, at each tick until the
    // queue takes it.
    static Uint32 CreateTimerRefreshFrame(Uint32 interval, void* param);
    // True for a quit request, false for every other event.
    static bool Handle_SDL_Event(const SDL_Event* event, SDL_Window* window, Modele* modele);

private:
    static void HandleKeyDown(const SDL_KeyboardEvent& key, SDL_Window* window, Modele* modele);
    static void HandleButtonDown(const SDL_MouseButtonEvent& button);
    static void HandleButtonUp(const SDL_MouseButtonEvent& button);
    static void HandleMotion(const SDL_MouseMotionEvent& motion, SDL_Window* window,
                             Modele* modele);
    static void Redraw(SDL_Window* window, Modele* modele);

    static SDL_TimerID mTimerId;
};
