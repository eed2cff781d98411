#pragma once

#include <cstdint>

// Process-wide frame counter. Each call to Update counts one frame; once per
// second of program time it composes a report line. The seconds counter moves
// by one per report, so after a pause the next updates catch up one report each.
class FramesData {
public:
    FramesData() = delete;

    // Rewrites the report text; the counters go on from where they were.
    static void Init();
    // Counts a frame; true when a new report text was composed.
    static bool Update();
    static const char* getDescriptionFPS() { return mDescriptionFPS; }

private:
    static std::uint32_t mNbSeconds;
    static std::uint32_t mLastTicks;           // the clock at the latest frame
    static std::uint64_t mProgramMilliseconds; // since start-up, across the clock's wraps
    static std::int64_t mNbFrames;
    static std::int64_t mLastNbFrames;
    static std::int64_t mFps;
    static char mDescriptionFPS[200];
};
