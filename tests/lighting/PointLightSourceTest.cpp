// One point light in a real Mesa context: it keeps its values with w and
// alphas of 1, loads its position under the current model-view and its
// intensities into its own slot only, switching it on; and the platform check
// that GL shrugs off an id past GL_LIGHT7.
#include "lighting/PointLightSource.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using Light = LightSourceData::PointLightSource;

void expectSlot(GLenum light, const LightSlot& expected) {
    const LightSlot observed = readLightSlot(light);
    EXPECT_NEAR_VALUE(observed.position, expected.position);
    EXPECT_NEAR_VALUE(observed.diffuse, expected.diffuse);
    EXPECT_NEAR_VALUE(observed.specular, expected.specular);
    EXPECT_EQ(observed.enabled, expected.enabled);
}

// Values no light of these tests uses, loaded under the identity.
void scribbleOverSlot(GLenum light) {
    const Float4 junk = {-9.0f, -9.0f, -9.0f, 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(light, GL_POSITION, junk.data());
    glPopMatrix();
    glLightfv(light, GL_DIFFUSE, junk.data());
    glLightfv(light, GL_SPECULAR, junk.data());
    glDisable(light);
}

class PointLightSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestContext::resetState();
        for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; ++light) {
            scribbleOverSlot(light);
        }
    }
};

// ---------------------------------------------------------------- construction

// A light's values, each quadruple written as it must read back: the three
// values given to the constructor and a w or alpha of 1.
struct ConstructionCase : NamedCase {
    int lightId;
    Float4 position, diffuse, specular;
};

Light build(const ConstructionCase& c) {
    return Light(c.lightId, c.position[0], c.position[1], c.position[2], c.diffuse[0], c.diffuse[1],
                 c.diffuse[2], c.specular[0], c.specular[1], c.specular[2]);
}

const ConstructionCase kConstructionCases[] = {
    // The light the scene model registers.
    {{"ViewerLight"},
     GL_LIGHT0,
     ViewerFacts::kLightPosition,
     ViewerFacts::kLightIntensity,
     ViewerFacts::kLightIntensity},
    {{"OutOfRangeValuesKept"},
     GL_LIGHT7,
     {-5.0f, 3.5f, 1e6f, 1.0f},
     {2.0f, -1.0f, 0.0f, 1.0f},
     {7.0f, 8.0f, 9.0f, 1.0f}},
    {{"ZeroPosition"},
     GL_LIGHT2,
     {0.0f, 0.0f, 0.0f, 1.0f},
     {0.1f, 0.2f, 0.3f, 1.0f},
     {0.4f, 0.5f, 0.6f, 1.0f}},
    {{"NotALightEnum"},
     42,
     {1.0f, 2.0f, 3.0f, 1.0f},
     {0.1f, 0.2f, 0.3f, 1.0f},
     {0.4f, 0.5f, 0.6f, 1.0f}},
};

class PointLightConstructionTest : public PointLightSourceTest,
                                   public ::testing::WithParamInterface<ConstructionCase> {};

TEST_P(PointLightConstructionTest, KeepsTheValuesWithWAndAlphasOne) {
    const ConstructionCase& c = GetParam();
    const Light light = build(c);

    EXPECT_EQ(light.getLightId(), c.lightId);
    EXPECT_EQ(toFloat4(light.getLightPosition()), c.position);
    EXPECT_EQ(toFloat4(light.getDiffuseIntensity()), c.diffuse);
    EXPECT_EQ(toFloat4(light.getSpecularIntensity()), c.specular);
}

INSTANTIATE_TEST_SUITE_P(PointLightSource, PointLightConstructionTest,
                         ::testing::ValuesIn(kConstructionCases), CaseName());

// ---------------------------------------------------------------- GL

TEST_F(PointLightSourceTest, ApplyPositionLoadsItUnderTheCurrentModelViewOnly) {
    const Light light(GL_LIGHT4, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const LightSlot before = readLightSlot(GL_LIGHT4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(10.0, 20.0, 30.0);

    light.ApplyPosition();
    glTranslated(500.0, 0.0, 0.0); // GL keeps the eye-space position it computed

    // (1, 2, 3) moved by the translation (10, 20, 30), not by the later 500 along x.
    expectSlot(GL_LIGHT4, {{11.0f, 22.0f, 33.0f, 1.0f}, before.diffuse, before.specular, false});
}

TEST_F(PointLightSourceTest, ApplyIntensityLoadsBothIntensitiesAndSwitchesTheSlotOn) {
    const Light light(GL_LIGHT6, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const LightSlot before = readLightSlot(GL_LIGHT6);

    light.ApplyIntensity();

    expectSlot(GL_LIGHT6,
               {before.position, {0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}, true});
}

TEST_F(PointLightSourceTest, OperationsTouchOnlyTheirOwnSlot) {
    const Light light(GL_LIGHT3, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const LightSlot neighbour = readLightSlot(GL_LIGHT2);
    light.ApplyPosition();
    light.ApplyIntensity();
    light.Disable();
    expectSlot(GL_LIGHT2, neighbour);
    expectSlot(GL_LIGHT0, neighbour);
}

TEST_F(PointLightSourceTest, ACopyAppliesExactlyLikeTheOriginal) {
    const Light original(GL_LIGHT5, -4.0f, 8.0f, 15.0f, 0.9f, 0.8f, 0.7f, 0.3f, 0.2f, 0.1f);
    glTranslated(1.0, -1.0, 2.0);
    original.ApplyPosition();
    original.ApplyIntensity();
    const LightSlot fromOriginal = readLightSlot(GL_LIGHT5);

    const Light constructedCopy(original);
    Light assignedCopy(GL_LIGHT1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    assignedCopy = original;
    for (const Light* copy : {&constructedCopy, static_cast<const Light*>(&assignedCopy)}) {
        scribbleOverSlot(GL_LIGHT5);
        copy->ApplyPosition();
        copy->ApplyIntensity();
        EXPECT_EQ(copy->getLightId(), GL_LIGHT5);
        expectSlot(GL_LIGHT5, fromOriginal);
    }
}

TEST_F(PointLightSourceTest, DisableKeepsTheValuesAndApplyIntensitySwitchesBackOn) {
    const Light light(GL_LIGHT0, 0.0f, 0.0f, 10.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f);
    light.ApplyPosition();
    light.ApplyIntensity();
    const LightSlot loaded = readLightSlot(GL_LIGHT0);
    ASSERT_TRUE(loaded.enabled);

    light.Disable();
    expectSlot(GL_LIGHT0, {loaded.position, loaded.diffuse, loaded.specular, false});

    light.ApplyIntensity();
    expectSlot(GL_LIGHT0, loaded);
}

// Platform check: GL rejects a light id past GL_LIGHT7 with GL_INVALID_ENUM and
// leaves all eight slots as they were. The viewer hands its light ids to GL
// unchecked and never reads GL's errors, so it relies on that: a wrong id must
// cost nothing but its own light. (The light itself keeps the id it was given.)
class PlatformGlLights : public PointLightSourceTest {};

TEST_F(PlatformGlLights, RejectAnIdPastLight7AndLeaveEverySlot) {
    const Light light(GL_LIGHT0 + 8, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    LightSlot before[8];
    for (GLenum slot = 0; slot < 8; ++slot) {
        before[slot] = readLightSlot(GL_LIGHT0 + slot);
    }

    light.ApplyPosition();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "glLightfv(GL_POSITION)";
    light.ApplyIntensity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "glLightfv, glEnable";
    while (glGetError() != GL_NO_ERROR) {
    }

    EXPECT_EQ(light.getLightId(), GL_LIGHT0 + 8);
    for (GLenum slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(slot));
        expectSlot(GL_LIGHT0 + slot, before[slot]);
    }
}

} // namespace
