#pragma once

#include <SDL.h>

// Tests link this clock in place of SDL's: WrapperSDL::getTicks returns
// whatever the test last set. Like SDL's, it should only move forward: the
// frame counter takes a step back for the 32-bit count wrapping around.
namespace FakeClock {
void setTicks(Uint32 milliseconds);
}
