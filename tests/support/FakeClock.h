#pragma once

#include <SDL.h>

// Tests link this clock in place of SDL's: WrapperSDL::getTicks returns
// whatever the test last set.
namespace FakeClock {
void setTicks(Uint32 milliseconds);
}
