// The GL tests draw on a real X display, the one GlTestContext connects to
// with the cookie its server asks for (under CTest, the gl_display fixture's
// shared Xvfb, through VIEWER_SHARED_DISPLAY), not on SDL's invisible
// fallback. GlSetUpDeadlineTest also runs this program, on a server that
// never answers.
#include "GlTestContext.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GlTestDisplay, SdlDrawsThroughTheX11Display) {
    const char* driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(std::string(driver), "x11");
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
}

} // namespace
