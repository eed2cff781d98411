#pragma once

#include "app/WindowManager.h"
#include "scene/Modele.h"

#include <SDL.h>

// Owns the window and the scene model the event loop drives. Its constructor is
// the interactive life of the program: window, scene, GLUT, then the event loop
// until the user quits.
class WrapperSDL {
public:
    using WindowManager = ::WindowManager;
    class EventController; // defined in events/EventController.h

    WrapperSDL(unsigned int width, unsigned int height, const char* title, int argc, char* argv[]);
    WrapperSDL(const WrapperSDL&) = delete;
    WrapperSDL& operator=(const WrapperSDL&) = delete;

    // Milliseconds since SDL was initialised.
    static Uint32 getTicks();

private:
    WindowManager mWindowManager;
    Modele mModele;
};
