#include "app/WindowManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Everything after this point needs a visible window with a current GL context,
// so a failure here ends the program before any scene model is built.
[[noreturn]] void exitWithSdlError(const char* step) {
    std::fprintf(stderr, "%s: %s\n", step, SDL_GetError());
    SDL_Quit();
    std::exit(EXIT_FAILURE);
}

// With no display SDL falls back to drivers that "succeed" but show nothing;
// the viewer would then spin unseen for ever.
void exitUnlessVisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
        std::strcmp(driver, "dummy") != 0) {
        return;
    }
    std::fprintf(stderr,
                 "no display to show the window on: SDL chose the '%s' video driver "
                 "(is DISPLAY set?)\n",
                 driver != nullptr ? driver : "none");
    SDL_Quit();
    std::exit(EXIT_FAILURE);
}

} // namespace

SDL_Window* WindowManager::init_SDL_Window(int width, int height, const char* title) {
    // Asked before SDL_Init, these two requests are refused, so the context gets
    // SDL's default version and profile, which keeps the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        exitWithSdlError("SDL_Init");
    }
    exitUnlessVisibleDriver();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(1),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(1), width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
}

WindowManager::WindowManager(int width, int height, const char* title)
    : p_Window(init_SDL_Window(width, height, title)), p_Context(nullptr) {
    if (p_Window == nullptr) {
        exitWithSdlError("SDL_CreateWindow");
    }
    SDL_GLContext context = SDL_GL_CreateContext(p_Window);
    if (context == nullptr) {
        SDL_DestroyWindow(p_Window);
        exitWithSdlError("SDL_GL_CreateContext");
    }
    p_Context = new SDL_GLContext(context);
}

WindowManager::~WindowManager() {
    SDL_GL_DeleteContext(*p_Context);
    SDL_DestroyWindow(p_Window);
    SDL_Quit();
    delete p_Context;
}
