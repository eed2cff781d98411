#pragma once

// Counts the frames the viewer shows. A test program that uses it takes SDL's
// SDL_GL_SwapWindow for its own, which counts the call and hands it on to SDL,
// so the swap itself still happens: reading GL's front buffer back cannot tell
// a swap under llvmpipe on Xvfb.
namespace SwapCounter {
void reset();
int swaps(); // since the last reset
} // namespace SwapCounter
