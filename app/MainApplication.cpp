/*
 * Passes one width and height to both members as unsigned values, so neither may be negative.
 */
#include "app/MainApplication.h"

MainApplication::MainApplication(int width, int height, const char* title, int argc, char* argv[])
    : mWrapperSDL(static_cast<unsigned int>(width), static_cast<unsigned int>(height), title, argc,
                  argv),
      mModele(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)) {}
