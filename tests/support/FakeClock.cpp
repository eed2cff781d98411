/*
 * Keeps a settable tick count, initially 0, for WrapperSDL::getTicks.
 */
#include "FakeClock.h"

#include "app/WrapperSDL.h"

namespace {
Uint32 gTicks = 0;
}

void FakeClock::setTicks(Uint32 milliseconds) {
    gTicks = milliseconds;
}

Uint32 WrapperSDL::getTicks() {
    return gTicks;
}
