#pragma once

#include <SDL.h>

// SDL's lifetime, the program's one window and its GL context. WrapperSDL holds
// it by value and names it WrapperSDL::WindowManager: C++ cannot define a nested
// class ahead of the class that holds it by value, so it is defined here.
class WindowManager {
public:
    WindowManager(int width, int height, const char* title);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    static SDL_Window* init_SDL_Window(int width, int height, const char* title);
    SDL_Window* getP_Window() const { return p_Window; }

private:
    SDL_Window* p_Window;
    SDL_GLContext* p_Context;
};
