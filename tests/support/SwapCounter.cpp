/*
 * Counts swaps by defining SDL_GL_SwapWindow itself and forwarding the calls.
 */
#include "SwapCounter.h"

#include <SDL.h>
#include <dlfcn.h>

namespace {
int gSwaps = 0;
}

void SwapCounter::reset() {
    gSwaps = 0;
}

int SwapCounter::swaps() {
    return gSwaps;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    ++gSwaps;
    using Swap = void (*)(SDL_Window*);
    // RTLD_NEXT looks past this definition, which would otherwise call itself.
    static const Swap sdlSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    sdlSwap(window);
}
