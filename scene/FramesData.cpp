#include "scene/FramesData.h"

#include "app/WrapperSDL.h"

#include <cstdio>
#include <cstring>

std::uint32_t FramesData::mNbSeconds = 0;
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
    const std::uint32_t seconds = WrapperSDL::getTicks() / 1000;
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
