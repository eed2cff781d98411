// Alone in its program: nothing may load a model before it looks.

#include "ConsoleCapture.h"
#include "loading/WrapperAssimp.h"

#include <gtest/gtest.h>

TEST(WrapperAssimpBeforeAnyLoad, HasNoSceneAndReportsNothing) {
    const ConsoleCapture out(1);
    const WrapperAssimp* loader = WrapperAssimp::getInstance();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getScene(), nullptr);
    EXPECT_EQ(out.text(), "");
}
