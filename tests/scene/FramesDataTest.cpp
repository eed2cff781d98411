// The frame-rate counter, on the fake clock: the start text, and the report
// lines that frames drawn over the seconds of program time print, byte for
// byte, counted from program start.
#include "FakeClock.h"
#include "ViewerFacts.h"

#include "scene/FramesData.h"

#include <gtest/gtest.h>

#include <string>

// The counters belong to the process and start at zero with it; nothing resets
// them. The counting steps therefore live in one test that drives the whole
// history from program start, one frame per update.
//
// A report line is "       %4ld Frames, en %ds, soit %ld FPS       ": seven
// spaces, the frames counted since program start right-aligned in four columns,
// the seconds reported so far, the frames since the last report, seven spaces.
// The lines below are written out from that: frame 1 gives ten spaces before
// its "1" (seven, then "   1"), frame 12 nine (seven, then "  12").

namespace {

using ViewerFacts::kFrameRateStart;

class FramesDataTest : public ::testing::Test {
protected:
    void TearDown() override { FakeClock::setTicks(0); }

    static bool updateAt(Uint32 milliseconds) {
        FakeClock::setTicks(milliseconds);
        return FramesData::Update();
    }

    static std::string text() { return FramesData::getDescriptionFPS(); }

    // One update at `milliseconds` that composes `line`.
    static void expectReportAt(Uint32 milliseconds, const char* line) {
        EXPECT_TRUE(updateAt(milliseconds)) << "no report at " << milliseconds << " ms";
        EXPECT_EQ(text(), line);
    }
};

TEST_F(FramesDataTest, InitWritesTheStartText) {
    FramesData::Init();
    EXPECT_EQ(text(), kFrameRateStart);
}

TEST_F(FramesDataTest, ReportsOncePerSecondOfProgramTimeFromProgramStart) {
    FramesData::Init();

    {
        SCOPED_TRACE("first update of the process, at 5 s: frame 1, second 1, 1 frame since");
        expectReportAt(5000, "          1 Frames, en 1s, soit 1 FPS       ");
    }
    {
        SCOPED_TRACE("the seconds counter catches up with 5 s one report at a time");
        // Frames 2 to 5, each reporting its own second and the one frame since.
        expectReportAt(5000, "          2 Frames, en 2s, soit 1 FPS       ");
        expectReportAt(5000, "          3 Frames, en 3s, soit 1 FPS       ");
        expectReportAt(5000, "          4 Frames, en 4s, soit 1 FPS       ");
        expectReportAt(5000, "          5 Frames, en 5s, soit 1 FPS       ");
        // Frames 6 and 7, within second 5.
        EXPECT_FALSE(updateAt(5000));
        EXPECT_FALSE(updateAt(5999));
        EXPECT_EQ(text(), "          5 Frames, en 5s, soit 1 FPS       ")
            << "a same-second update leaves the text";
    }
    {
        SCOPED_TRACE("up to second 10, then frames within it");
        // Frame 8 reports frames 6, 7 and 8; frames 9 to 12 one each.
        expectReportAt(10500, "          8 Frames, en 6s, soit 3 FPS       ");
        expectReportAt(10500, "          9 Frames, en 7s, soit 1 FPS       ");
        expectReportAt(10500, "         10 Frames, en 8s, soit 1 FPS       ");
        expectReportAt(10500, "         11 Frames, en 9s, soit 1 FPS       ");
        expectReportAt(10500, "         12 Frames, en 10s, soit 1 FPS       ");
        // Frames 13 to 15, within second 10.
        for (Uint32 t : {10500u, 10700u, 10999u}) {
            EXPECT_FALSE(updateAt(t)) << "t = " << t;
        }
        EXPECT_EQ(text(), "         12 Frames, en 10s, soit 1 FPS       ");
    }
    {
        SCOPED_TRACE("a pause from 10.5 s to 13.5 s: three reports, then none until 14 s");
        // Frame 16 reports frames 13 to 16; frames 17 and 18 one each.
        expectReportAt(13500, "         16 Frames, en 11s, soit 4 FPS       ");
        expectReportAt(13500, "         17 Frames, en 12s, soit 1 FPS       ");
        expectReportAt(13501, "         18 Frames, en 13s, soit 1 FPS       ");
        // Frames 19 to 21, within second 13.
        for (Uint32 t : {13502u, 13800u, 13999u}) {
            EXPECT_FALSE(updateAt(t)) << "t = " << t;
        }
        EXPECT_EQ(text(), "         18 Frames, en 13s, soit 1 FPS       ");
        // Frame 22 reports frames 19 to 22.
        expectReportAt(14000, "         22 Frames, en 14s, soit 4 FPS       ");
    }
    {
        SCOPED_TRACE("Init rewrites the text and the count goes on");
        FramesData::Init();
        EXPECT_EQ(text(), kFrameRateStart);
        // Frame 23, within second 14; frame 24 reports frames 23 and 24.
        EXPECT_FALSE(updateAt(14500));
        EXPECT_EQ(text(), kFrameRateStart);
        expectReportAt(15000, "         24 Frames, en 15s, soit 2 FPS       ");
    }
}

// SDL's 32-bit count of milliseconds wraps after 2^32 ms, 49.7 days. Whatever
// the reports so far, a count of them is far behind 4294967 s, so each frame
// here reports, one second more each time, before the wrap and after it.
TEST_F(FramesDataTest, ReportsGoOnAcrossTheWrapOfTheClock) {
    const auto secondsReported = [] {
        const std::string line = text();
        const std::size_t en = line.find(", en ");
        return en == std::string::npos ? -1 : std::stoi(line.substr(en + 5));
    };
    ASSERT_TRUE(updateAt(4294966296u)) << "1 s before the wrap";
    const int before = secondsReported();
    ASSERT_GT(before, 0) << text();
    EXPECT_TRUE(updateAt(4294967295u)) << "1 ms before the wrap";
    EXPECT_TRUE(updateAt(0u)) << "at the wrap: 2^32 ms since start-up";
    EXPECT_TRUE(updateAt(1000u)) << "1 s after the wrap";
    EXPECT_EQ(secondsReported(), before + 3) << text();
}

} // namespace
