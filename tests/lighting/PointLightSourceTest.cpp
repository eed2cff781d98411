#include "lighting/PointLightSource.h"

#include "GlTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace {

using Float4 = std::array<float, 4>;
using Light = LightSourceData::PointLightSource;

Float4 toFloat4(const float* values) {
    return {values[0], values[1], values[2], values[3]};
}

void expectFloat4Near(const Float4& actual, const Float4& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f * std::max(1.0f, std::abs(expected[i])))
            << "component " << i;
    }
}

bool isEnabled(GLenum light) {
    return glIsEnabled(light) == GL_TRUE;
}

// What one GL light slot holds.
struct SlotState {
    Float4 position, diffuse, specular;
    bool enabled;
};

SlotState readSlot(GLenum light) {
    return {readLight(light, GL_POSITION), readLight(light, GL_DIFFUSE),
            readLight(light, GL_SPECULAR), isEnabled(light)};
}

void expectSlot(GLenum light, const SlotState& expected) {
    const SlotState actual = readSlot(light);
    expectFloat4Near(actual.position, expected.position);
    expectFloat4Near(actual.diffuse, expected.diffuse);
    expectFloat4Near(actual.specular, expected.specular);
    EXPECT_EQ(actual.enabled, expected.enabled);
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

struct ConstructionCase {
    const char* name;
    int lightId;
    float x, y, z, dr, dg, db, sr, sg, sb;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ConstructionCase& c, std::ostream* out) {
    *out << c.name;
}

class PointLightConstructionTest : public PointLightSourceTest,
                                   public ::testing::WithParamInterface<ConstructionCase> {};

TEST_P(PointLightConstructionTest, KeepsTheValuesWithWAndAlphasOne) {
    const ConstructionCase& c = GetParam();
    const Light light(c.lightId, c.x, c.y, c.z, c.dr, c.dg, c.db, c.sr, c.sg, c.sb);

    EXPECT_EQ(light.getLightId(), c.lightId);
    EXPECT_EQ(toFloat4(light.getLightPosition()), (Float4{c.x, c.y, c.z, 1.0f}));
    EXPECT_EQ(toFloat4(light.getDiffuseIntensity()), (Float4{c.dr, c.dg, c.db, 1.0f}));
    EXPECT_EQ(toFloat4(light.getSpecularIntensity()), (Float4{c.sr, c.sg, c.sb, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(PointLightSource, PointLightConstructionTest,
                         ::testing::Values(
                             // The light the scene model registers.
                             ConstructionCase{"ViewerLight", 0x4000, 0.0f, 0.0f, 10.0f, 0.6f, 0.6f,
                                              0.6f, 0.6f, 0.6f, 0.6f},
                             ConstructionCase{"OutOfRangeValuesKept", GL_LIGHT7, -5.0f, 3.5f, 1e6f,
                                              2.0f, -1.0f, 0.0f, 7.0f, 8.0f, 9.0f},
                             ConstructionCase{"ZeroPosition", GL_LIGHT2, 0.0f, 0.0f, 0.0f, 0.1f,
                                              0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
                             ConstructionCase{"NotALightEnum", 42, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f,
                                              0.3f, 0.4f, 0.5f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- GL

TEST_F(PointLightSourceTest, ApplyPositionLoadsItUnderTheCurrentModelViewOnly) {
    const Light light(GL_LIGHT4, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const SlotState before = readSlot(GL_LIGHT4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(10.0, 20.0, 30.0);

    light.ApplyPosition();
    glTranslated(500.0, 0.0, 0.0); // GL keeps the eye-space position it computed

    expectSlot(GL_LIGHT4, {{11.0f, 22.0f, 33.0f, 1.0f}, before.diffuse, before.specular, false});
}

TEST_F(PointLightSourceTest, ApplyIntensityLoadsBothIntensitiesAndSwitchesTheSlotOn) {
    const Light light(GL_LIGHT6, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const SlotState before = readSlot(GL_LIGHT6);

    light.ApplyIntensity();

    expectSlot(GL_LIGHT6,
               {before.position, {0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}, true});
}

TEST_F(PointLightSourceTest, OperationsTouchOnlyTheirOwnSlot) {
    const Light light(GL_LIGHT3, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const SlotState neighbour = readSlot(GL_LIGHT2);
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
    const SlotState fromOriginal = readSlot(GL_LIGHT5);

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
    const SlotState loaded = readSlot(GL_LIGHT0);
    ASSERT_TRUE(loaded.enabled);

    light.Disable();
    expectSlot(GL_LIGHT0, {loaded.position, loaded.diffuse, loaded.specular, false});

    light.ApplyIntensity();
    expectSlot(GL_LIGHT0, loaded);
}

TEST_F(PointLightSourceTest, AnIdThatIsNotALightIsRejectedByGlAndKeptByTheLight) {
    const Light light(GL_LIGHT0 + 8, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    const SlotState first = readSlot(GL_LIGHT0);
    const SlotState last = readSlot(GL_LIGHT7);

    light.ApplyPosition();
    light.ApplyIntensity();

    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(light.getLightId(), GL_LIGHT0 + 8);
    expectSlot(GL_LIGHT0, first);
    expectSlot(GL_LIGHT7, last);
}

} // namespace
