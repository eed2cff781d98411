#pragma once

#include "app/WrapperSDL.h"
#include "scene/Modele.h"

// The whole application. Members are built in declaration order: the SDL wrapper,
// whose construction runs the interactive phase, then a second scene model built
// after the event loop has ended. Teardown is the reverse, by ordinary unwinding.
class MainApplication {
public:
    MainApplication(int width, int height, const char* title, int argc, char* argv[]);
    MainApplication(const MainApplication&) = delete;
    MainApplication& operator=(const MainApplication&) = delete;

private:
    WrapperSDL mWrapperSDL;
    Modele mModele;
};
