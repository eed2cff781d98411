#include "FakeClock.h"

#include "scene/FramesData.h"

#include <gtest/gtest.h>

#include <string>

// The counters belong to the process and start at zero with it; nothing resets
// them. The counting steps therefore live in one test that drives the whole
// history from program start, keeping its own tally of the frames it counted.

namespace {

const std::string kInitialText = "00 Frames en 00s, FPS: --";

std::string padLeft(long value, std::size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string report(long frames, int seconds, long fps) {
    return "       " + padLeft(frames, 4) + " Frames, en " + std::to_string(seconds) + "s, soit " +
           std::to_string(fps) + " FPS       ";
}

class FramesDataTest : public ::testing::Test {
protected:
    void TearDown() override { FakeClock::setTicks(0); }

    bool updateAt(Uint32 milliseconds) {
        FakeClock::setTicks(milliseconds);
        ++mFramesCounted;
        return FramesData::Update();
    }

    std::string text() const { return FramesData::getDescriptionFPS(); }

    long mFramesCounted = 0;
};

TEST_F(FramesDataTest, InitWritesTheStartText) {
    FramesData::Init();
    EXPECT_EQ(text(), kInitialText);
}

TEST_F(FramesDataTest, ReportsOncePerSecondOfProgramTimeFromProgramStart) {
    FramesData::Init();

    {
        SCOPED_TRACE("first update of the process, at 5 s");
        ASSERT_TRUE(updateAt(5000));
        EXPECT_EQ(text(), "          1 Frames, en 1s, soit 1 FPS       ");
    }
    {
        SCOPED_TRACE("the seconds counter catches up with 5 s one report at a time");
        for (int second = 2; second <= 5; ++second) {
            ASSERT_TRUE(updateAt(5000)) << "second " << second;
            EXPECT_EQ(text(), report(mFramesCounted, second, 1));
        }
        const std::string caughtUp = text();
        EXPECT_FALSE(updateAt(5000));
        EXPECT_FALSE(updateAt(5999));
        EXPECT_EQ(text(), caughtUp) << "a same-second update leaves the text";
    }
    {
        SCOPED_TRACE("up to second 10, then frames within it");
        for (int second = 6; second <= 10; ++second) {
            ASSERT_TRUE(updateAt(10500)) << "second " << second;
        }
        const long framesAtLastReport = mFramesCounted;
        const std::string atTen = text();
        EXPECT_EQ(atTen, report(framesAtLastReport, 10, 1));
        for (Uint32 t : {10500u, 10700u, 10999u}) {
            EXPECT_FALSE(updateAt(t));
        }
        EXPECT_EQ(text(), atTen);

        SCOPED_TRACE("a pause from 10.5 s to 13.5 s: three reports, then none until 14 s");
        ASSERT_TRUE(updateAt(13500));
        EXPECT_EQ(text(), report(mFramesCounted, 11, mFramesCounted - framesAtLastReport));
        ASSERT_TRUE(updateAt(13500));
        EXPECT_EQ(text(), report(mFramesCounted, 12, 1));
        ASSERT_TRUE(updateAt(13501));
        EXPECT_EQ(text(), report(mFramesCounted, 13, 1));
        const std::string atThirteen = text();
        for (Uint32 t : {13502u, 13800u, 13999u}) {
            EXPECT_FALSE(updateAt(t)) << "t = " << t;
        }
        EXPECT_EQ(text(), atThirteen);
        ASSERT_TRUE(updateAt(14000));
        EXPECT_EQ(text(), report(mFramesCounted, 14, 4));
    }
    {
        SCOPED_TRACE("Init rewrites the text and the count goes on");
        FramesData::Init();
        EXPECT_EQ(text(), kInitialText);
        EXPECT_FALSE(updateAt(14500));
        EXPECT_EQ(text(), kInitialText);
        ASSERT_TRUE(updateAt(15000));
        EXPECT_EQ(text(), report(mFramesCounted, 15, 2));
    }
}

} // namespace
