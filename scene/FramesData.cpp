#include "scene/FramesData.h"

#include "app/WrapperSDL.h"

#include <cstdio>
#include <cstring>

std::uint32_t FramesData::mNbSeconds = 0;
std::uint32_t FramesData::mLastTicks = 0;
std::uint64_t FramesData::mProgramMilliseconds = 0;
std::int64_t FramesData::mNbFrames = 0;
std::int64_t FramesData::mLastNbFrames = 0;
std::int64_t FramesData::mFps = 0;
char FramesData::mDescriptionFPS[200] = {};

void FramesData::Init() {
    static const char kInitialText[] = "00 Frames en 00s, FPS: --";
    std::memcpy(mDescriptionFPS, kInitialText, sizeof kInitialText);
}

bool FramesData::Update() {
    ++mNbFrames;
    // SDL's 32-bit count of milliseconds wraps after 49.7 days. The difference
    // from one frame to the next is right across a wrap in unsigned
    // arithmetic, so their sum goes on counting; it misses whole turns of the
    // clock only if no frame at all is drawn for 49.7 days.
    const std::uint32_t ticks = WrapperSDL::getTicks();
    mProgramMilliseconds += static_cast<std::uint32_t>(ticks - mLastTicks);
    mLastTicks = ticks;
    const std::uint64_t seconds = mProgramMilliseconds / 1000;
    if (seconds <= mNbSeconds) {
        return false;
    }
    mFps = mNbFrames - mLastNbFrames;
    mLastNbFrames = mNbFrames;
    ++mNbSeconds;
    std::snprintf(mDescriptionFPS, sizeof mDescriptionFPS,
                  "       %4ld Frames, en %ds, soit %ld FPS       ", static_cast<long>(mNbFrames),
                  static_cast<int>(mNbSeconds), static_cast<long>(mFps));
    return true;
}
