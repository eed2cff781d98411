#include "app/WrapperSDL.h"

#include "events/EventController.h"

#include <GL/freeglut.h>

WrapperSDL::WrapperSDL(unsigned int width, unsigned int height, const char* title, int argc,
                       char* argv[])
    : mWindowManager(static_cast<int>(width), static_cast<int>(height), title),
      mModele(width, height) {
    // GLUT is used only for its wire sphere and teapot; the command line is for it alone.
    glutInit(&argc, argv);
    EventController::Init(mWindowManager.getP_Window(), &mModele);
}

Uint32 WrapperSDL::getTicks() {
    return SDL_GetTicks();
}
