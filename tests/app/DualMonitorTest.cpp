// The window is centred on the second display (display 1) when there are two:
// under Xorg's dummy driver with two monitors of different sizes side by
// side, the viewer's 700 x 700 window lands where centring on the right-hand
// one puts it, bare and under openbox; with that monitor switched off, SDL
// has one display left and the window is centred on it.
#include "DummyXorgServer.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ViewerFacts::kWindowHeight;
using ViewerFacts::kWindowWidth;

// Display 0 at 0,0; display 1 beside it, from x = 1280 to 3200.
constexpr DummyXorgServer::Monitor kLeft{1280, 1024};
constexpr DummyXorgServer::Monitor kRight{1920, 1080};
// Centred on display 1: x = 1280 + (1920 - 700) / 2, y = (1080 - 700) / 2.
constexpr XClient::Position kCentredOnDisplayOne{1890, 190};
// Centred on display 0: x = (1280 - 700) / 2, y = (1024 - 700) / 2.
constexpr XClient::Position kCentredOnDisplayZero{290, 162};

class TwoMonitors : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            mScratch.keep();
        }
    }
    ViewerSession::Options onThisServer(ViewerSession::Desktop desktop) const {
        ViewerSession::Options options;
        options.desktop.server = mServer.display();
        options.desktop.kind = desktop;
        return options;
    }

    ScratchFolder mScratch{"viewer-two-monitors"};
    DummyXorgServer mServer{mScratch, kLeft, kRight};
};

::testing::AssertionResult isAt(const XClient::Position& position,
                                const XClient::Position& expected) {
    if (position.x == expected.x && position.y == expected.y) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window is at " << position.x << ", " << position.y
                                         << ", not " << expected.x << ", " << expected.y;
}

TEST_F(TwoMonitors, TheWindowIsCentredOnDisplayOne) {
    ViewerSession session(onThisServer(ViewerSession::Desktop::kBareServer));
    ASSERT_TRUE(session.waitUntilInteractive());
    const XClient::Size size = session.x().size(session.window());
    EXPECT_EQ(size.width, kWindowWidth);
    EXPECT_EQ(size.height, kWindowHeight);
    EXPECT_TRUE(isAt(session.x().position(session.window()), kCentredOnDisplayOne));
    EXPECT_TRUE(session.closesWithStatusZero());
}

TEST_F(TwoMonitors, WithDisplayOneSwitchedOffTheWindowIsCentredOnDisplayZero) {
    ASSERT_TRUE(mServer.switchOff("DUMMY1"));
    ViewerSession session(onThisServer(ViewerSession::Desktop::kBareServer));
    ASSERT_TRUE(session.waitUntilInteractive());
    EXPECT_TRUE(isAt(session.x().position(session.window()), kCentredOnDisplayZero));
    EXPECT_TRUE(session.closesWithStatusZero());
}

// A window manager places the frame: it stays on display 1, all of it.
TEST_F(TwoMonitors, UnderOpenboxTheFrameIsOnDisplayOne) {
    ViewerSession session(onThisServer(ViewerSession::Desktop::kOpenbox));
    ASSERT_TRUE(session.waitUntilInteractive());
    XClient& x = session.x();
    const XClient::Window frame = x.topLevelOf(session.window());
    ASSERT_NE(frame, session.window()) << "openbox did not frame the window";
    const XClient::Position corner = x.position(frame);
    const XClient::Size size = x.size(frame);
    EXPECT_GE(corner.x, kLeft.width);
    EXPECT_LE(corner.x + size.width, kLeft.width + kRight.width);
    EXPECT_GE(corner.y, 0);
    EXPECT_LE(corner.y + size.height, kRight.height);
    EXPECT_TRUE(session.closesWithStatusZero());
}

} // namespace
