/*
 * Runs the GoogleTest suite with one shared GL context, created before the first test and
 * destroyed after the last.
 */
#include "GlTestContext.h"

#include <gtest/gtest.h>

namespace {
class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { GlTestContext::create(); }
    void TearDown() override { GlTestContext::destroy(); }
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);
    return RUN_ALL_TESTS();
}
