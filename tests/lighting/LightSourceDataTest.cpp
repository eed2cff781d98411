#include "lighting/LightSourceData.h"

#include "GlTestContext.h"
#include "lighting/PointLightSource.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Float4 = std::array<float, 4>;
using Light = LightSourceData::PointLightSource;
using Lights = std::vector<Light>;

constexpr int kCamera = 1;
constexpr int kWorld = 0;
constexpr GLenum kSlots = 8;

Float4 toFloat4(const float* values) {
    return {values[0], values[1], values[2], values[3]};
}

std::vector<int> idsOf(const Lights& lights) {
    std::vector<int> ids;
    for (const Light& light : lights) {
        ids.push_back(light.getLightId());
    }
    return ids;
}

const Lights& cameraList(const LightSourceData& registry) {
    return registry.GetSourcesByRepere(kCamera, false);
}

const Lights& worldList(const LightSourceData& registry) {
    return registry.GetSourcesByRepere(kCamera, true);
}

// Each test light gets values derived from its slot, so a slot's content tells
// which light loaded it.
struct LightValues {
    float x, y, z, dr, dg, db, sr, sg, sb;
};

LightValues valuesFor(GLenum id, float variant = 0.0f) {
    const auto n = static_cast<float>(id - GL_LIGHT0) + variant;
    return {n, 2.0f * n, -3.0f, 0.05f * n, 0.1f, 0.2f, 0.3f, 0.05f * n, 0.4f};
}

bool add(LightSourceData& registry, int repere, GLenum id, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    return registry.AddSource(repere, static_cast<int>(id), v.x, v.y, v.z, v.dr, v.dg, v.db, v.sr,
                              v.sg, v.sb);
}

Light makeLight(GLenum id, float variant) {
    const LightValues v = valuesFor(id, variant);
    return Light(static_cast<int>(id), v.x, v.y, v.z, v.dr, v.dg, v.db, v.sr, v.sg, v.sb);
}

void expectFloat4Near(const Float4& actual, const Float4& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f * std::max(1.0f, std::abs(expected[i])))
            << "component " << i;
    }
}

void expectHoldsValues(const Light& light, GLenum id, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    EXPECT_EQ(light.getLightId(), static_cast<int>(id));
    EXPECT_EQ(toFloat4(light.getLightPosition()), (Float4{v.x, v.y, v.z, 1.0f}));
    EXPECT_EQ(toFloat4(light.getDiffuseIntensity()), (Float4{v.dr, v.dg, v.db, 1.0f}));
    EXPECT_EQ(toFloat4(light.getSpecularIntensity()), (Float4{v.sr, v.sg, v.sb, 1.0f}));
}

// ---------------------------------------------------------------- GL slots

bool isEnabled(GLenum light) {
    return glIsEnabled(light) == GL_TRUE;
}

struct SlotState {
    Float4 position, diffuse, specular;
    bool enabled;
    bool operator==(const SlotState& o) const {
        return position == o.position && diffuse == o.diffuse && specular == o.specular &&
               enabled == o.enabled;
    }
};

SlotState readSlot(GLenum light) {
    return {readLight(light, GL_POSITION), readLight(light, GL_DIFFUSE),
            readLight(light, GL_SPECULAR), isEnabled(light)};
}

std::vector<SlotState> readAllSlots() {
    std::vector<SlotState> slots;
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kSlots; ++light) {
        slots.push_back(readSlot(light));
    }
    return slots;
}

const Float4 kScribble = {-9.0f, -9.0f, -9.0f, 0.0f};

// Values no test light uses, loaded under the identity, every slot off.
void scribbleOverAllSlots() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kSlots; ++light) {
        glLightfv(light, GL_POSITION, kScribble.data());
        glLightfv(light, GL_DIFFUSE, kScribble.data());
        glLightfv(light, GL_SPECULAR, kScribble.data());
        glDisable(light);
    }
    glPopMatrix();
}

// The position of `id`'s test light in eye coordinates under a translation.
Float4 positionMovedBy(GLenum id, float dx, float dy, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    return {v.x + dx, v.y + dy, v.z, 1.0f};
}

void expectIntensitiesOf(GLenum slot, GLenum id, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    expectFloat4Near(readLight(slot, GL_DIFFUSE), {v.dr, v.dg, v.db, 1.0f});
    expectFloat4Near(readLight(slot, GL_SPECULAR), {v.sr, v.sg, v.sb, 1.0f});
}

void expectUntouched(GLenum slot) {
    const SlotState s = readSlot(slot);
    EXPECT_EQ(s.position, kScribble);
    EXPECT_EQ(s.diffuse, kScribble);
    EXPECT_EQ(s.specular, kScribble);
    EXPECT_FALSE(s.enabled);
}

void loadTranslation(double x, double y) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(x, y, 0.0);
}

class LightSourceDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestContext::resetState();
        scribbleOverAllSlots();
    }

    LightSourceData registry;
};

// ---------------------------------------------------------------- adding

TEST_F(LightSourceDataTest, TheViewerLightGoesIntoTheCameraListWithoutAnyGlCall) {
    const std::vector<SlotState> before = readAllSlots();

    EXPECT_TRUE(
        registry.AddSource(1, 0x4000, 0.0f, 0.0f, 10.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f));

    ASSERT_EQ(cameraList(registry).size(), 1u);
    const Light& light = cameraList(registry).front();
    EXPECT_EQ(light.getLightId(), 0x4000);
    EXPECT_EQ(toFloat4(light.getLightPosition()), (Float4{0.0f, 0.0f, 10.0f, 1.0f}));
    EXPECT_EQ(toFloat4(light.getDiffuseIntensity()), (Float4{0.6f, 0.6f, 0.6f, 1.0f}));
    EXPECT_EQ(toFloat4(light.getSpecularIntensity()), (Float4{0.6f, 0.6f, 0.6f, 1.0f}));
    EXPECT_TRUE(worldList(registry).empty());
    EXPECT_EQ(readAllSlots(), before);
}

struct UniquenessCase {
    const char* name;
    int firstRepere;
    GLenum firstId;
    int secondRepere;
    GLenum secondId;
    bool secondAdded;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UniquenessCase& c, std::ostream* out) {
    *out << c.name;
}

class UniqueSlotTest : public LightSourceDataTest,
                       public ::testing::WithParamInterface<UniquenessCase> {};

TEST_P(UniqueSlotTest, AnIdIsTakenAtMostOnceAcrossBothLists) {
    const UniquenessCase& c = GetParam();
    ASSERT_TRUE(add(registry, c.firstRepere, c.firstId));

    EXPECT_EQ(add(registry, c.secondRepere, c.secondId, 0.5f), c.secondAdded);

    const Lights& firstList = registry.GetSourcesByRepere(c.firstRepere, false);
    const size_t total = cameraList(registry).size() + worldList(registry).size();
    EXPECT_EQ(total, c.secondAdded ? 2u : 1u);
    expectHoldsValues(firstList.front(), c.firstId); // a refused light replaces nothing
    if (c.secondAdded) {
        expectHoldsValues(registry.GetSourcesByRepere(c.secondRepere, false).back(), c.secondId,
                          0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LightSourceData, UniqueSlotTest,
    ::testing::Values(
        UniquenessCase{"SameIdCameraTwice", kCamera, GL_LIGHT0, kCamera, GL_LIGHT0, false},
        UniquenessCase{"SameIdCameraThenWorld", kCamera, GL_LIGHT0, kWorld, GL_LIGHT0, false},
        UniquenessCase{"SameIdWorldThenCamera", kWorld, GL_LIGHT0, kCamera, GL_LIGHT0, false},
        UniquenessCase{"SameIdWorldTwice", kWorld, GL_LIGHT3, kWorld, GL_LIGHT3, false},
        UniquenessCase{"SameIdTwoWorldReperes", 2, GL_LIGHT3, -1, GL_LIGHT3, false},
        UniquenessCase{"OtherIdCamera", kCamera, GL_LIGHT0, kCamera, GL_LIGHT1, true},
        UniquenessCase{"OtherIdWorld", kCamera, GL_LIGHT0, kWorld, GL_LIGHT1, true},
        UniquenessCase{"OtherIdTwoWorldReperes", kWorld, GL_LIGHT3, 5, GL_LIGHT4, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the two lists

struct SelectionCase {
    const char* name;
    int repere;
    bool otherList;
    bool cameraListExpected;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class SelectionTest : public LightSourceDataTest,
                      public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, GetSourcesByRepereSelectsTheList) {
    const SelectionCase& c = GetParam();
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT1));

    Lights& selected = registry.GetSourcesByRepere(c.repere, c.otherList);

    const GLenum expectedId = c.cameraListExpected ? GL_LIGHT0 : GL_LIGHT1;
    EXPECT_EQ(idsOf(selected), std::vector<int>{static_cast<int>(expectedId)});
    EXPECT_EQ(&std::as_const(registry).GetSourcesByRepere(c.repere, c.otherList), &selected);
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, SelectionTest,
                         ::testing::Values(SelectionCase{"CameraOwn", 1, false, true},
                                           SelectionCase{"CameraOther", 1, true, false},
                                           SelectionCase{"ZeroOwn", 0, false, false},
                                           SelectionCase{"ZeroOther", 0, true, true},
                                           SelectionCase{"TwoOwn", 2, false, false},
                                           SelectionCase{"TwoOther", 2, true, true},
                                           SelectionCase{"MinusOneOwn", -1, false, false},
                                           SelectionCase{"MinusOneOther", -1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class RepereTest : public LightSourceDataTest, public ::testing::WithParamInterface<int> {};

TEST_P(RepereTest, OnlyRepereOneIsTheCameraFrame) {
    const int repere = GetParam();
    const bool camera = repere == 1;
    ASSERT_TRUE(add(registry, repere, GL_LIGHT3));

    EXPECT_EQ(cameraList(registry).size(), camera ? 1u : 0u);
    EXPECT_EQ(worldList(registry).size(), camera ? 0u : 1u);

    // Whatever the repère, the light is loaded with the lights of its list.
    registry.ApplyLightPositions(camera ? kWorld : kCamera);
    expectUntouched(GL_LIGHT3);
    registry.ApplyLightPositions(camera ? kCamera : kWorld);
    expectFloat4Near(readLight(GL_LIGHT3, GL_POSITION), positionMovedBy(GL_LIGHT3, 0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, RepereTest, ::testing::Values(1, 0, 2, -1, 1000),
                         [](const auto& info) {
                             return info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                   : std::to_string(info.param);
                         });

// ---------------------------------------------------------------- order and deletion

class ListOrderTest : public LightSourceDataTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListOrderTest, AddAndDeleteKeepTheOrderOfTheOthers) {
    const int repere = GetParam();
    ASSERT_TRUE(add(registry, repere, GL_LIGHT2));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT0));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT5));
    const std::vector<int> added = {GL_LIGHT2, GL_LIGHT0, GL_LIGHT5};
    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(repere, false)), added);

    EXPECT_TRUE(registry.DeleteSource(GL_LIGHT0));

    const Lights& left = registry.GetSourcesByRepere(repere, false);
    EXPECT_EQ(idsOf(left), (std::vector<int>{GL_LIGHT2, GL_LIGHT5}));
    expectHoldsValues(left[0], GL_LIGHT2);
    expectHoldsValues(left[1], GL_LIGHT5);
    EXPECT_TRUE(registry.GetSourcesByRepere(repere, true).empty());

    // A later light goes to the end; losing the first keeps the rest in order.
    ASSERT_TRUE(add(registry, repere, GL_LIGHT6));
    EXPECT_TRUE(registry.DeleteSource(GL_LIGHT2));
    EXPECT_EQ(idsOf(left), (std::vector<int>{GL_LIGHT5, GL_LIGHT6}));
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, ListOrderTest, ::testing::Values(kCamera, kWorld),
                         [](const auto& info) {
                             return info.param == kCamera ? "Camera" : "World";
                         });

class DeleteTest : public LightSourceDataTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeleteTest, RemovesTheLightFromLoadingAndFreesItsId) {
    const int repere = GetParam();
    const int otherRepere = repere == kCamera ? kWorld : kCamera;
    ASSERT_TRUE(add(registry, repere, GL_LIGHT1));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT2));
    ASSERT_TRUE(add(registry, otherRepere, GL_LIGHT3));

    EXPECT_TRUE(registry.DeleteSource(GL_LIGHT1));
    EXPECT_FALSE(registry.DeleteSource(GL_LIGHT1));

    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(repere, false)), std::vector<int>{GL_LIGHT2});
    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(otherRepere, false)), std::vector<int>{GL_LIGHT3});
    registry.ApplyLightPositions(repere);
    registry.ApplyLightIntensities();
    expectUntouched(GL_LIGHT1);
    EXPECT_TRUE(isEnabled(GL_LIGHT2));

    // The freed id can be taken again, in either frame, with new values.
    EXPECT_TRUE(add(registry, otherRepere, GL_LIGHT1, 0.5f));
    registry.ApplyLightPositions(otherRepere);
    registry.ApplyLightIntensities();
    expectFloat4Near(readLight(GL_LIGHT1, GL_POSITION),
                     positionMovedBy(GL_LIGHT1, 0.0f, 0.0f, 0.5f));
    expectIntensitiesOf(GL_LIGHT1, GL_LIGHT1, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, DeleteTest, ::testing::Values(kCamera, kWorld),
                         [](const auto& info) {
                             return info.param == kCamera ? "Camera" : "World";
                         });

TEST_F(LightSourceDataTest, DeletingAnUnknownIdChangesNothing) {
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT1));

    EXPECT_FALSE(registry.DeleteSource(GL_LIGHT2));
    EXPECT_FALSE(registry.DeleteSource(42));

    EXPECT_EQ(idsOf(cameraList(registry)), std::vector<int>{GL_LIGHT0});
    EXPECT_EQ(idsOf(worldList(registry)), std::vector<int>{GL_LIGHT1});
}

TEST_F(LightSourceDataTest, DeletingLeavesTheSlotAsLastLoaded) {
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightIntensities();
    const std::vector<SlotState> loaded = readAllSlots();

    ASSERT_TRUE(registry.DeleteSource(GL_LIGHT0));

    EXPECT_EQ(readAllSlots(), loaded);
    EXPECT_TRUE(isEnabled(GL_LIGHT0));
}

// ---------------------------------------------------------------- loading into GL

class PositionsTest : public LightSourceDataTest, public ::testing::WithParamInterface<int> {};

TEST_P(PositionsTest, EachRepereIsLoadedAloneUnderTheMatrixCurrentAtTheCall) {
    const int worldRepere = GetParam();
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    ASSERT_TRUE(add(registry, 7, GL_LIGHT3));

    loadTranslation(10.0, 0.0);
    registry.ApplyLightPositions(kCamera);
    expectFloat4Near(readLight(GL_LIGHT0, GL_POSITION), positionMovedBy(GL_LIGHT0, 10.0f, 0.0f));
    expectFloat4Near(readLight(GL_LIGHT1, GL_POSITION), positionMovedBy(GL_LIGHT1, 10.0f, 0.0f));
    expectUntouched(GL_LIGHT2);
    expectUntouched(GL_LIGHT3);

    loadTranslation(0.0, 100.0);
    registry.ApplyLightPositions(worldRepere);
    expectFloat4Near(readLight(GL_LIGHT2, GL_POSITION), positionMovedBy(GL_LIGHT2, 0.0f, 100.0f));
    expectFloat4Near(readLight(GL_LIGHT3, GL_POSITION), positionMovedBy(GL_LIGHT3, 0.0f, 100.0f));
    // The camera lights keep where the first call put them.
    expectFloat4Near(readLight(GL_LIGHT0, GL_POSITION), positionMovedBy(GL_LIGHT0, 10.0f, 0.0f));

    // Placing lights never switches a slot on nor loads an intensity.
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 4; ++light) {
        EXPECT_FALSE(isEnabled(light));
        EXPECT_EQ(readLight(light, GL_DIFFUSE), kScribble);
    }
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, PositionsTest, ::testing::Values(0, 2, -1),
                         [](const auto& info) {
                             return info.param < 0 ? "WorldMinus" + std::to_string(-info.param)
                                                   : "World" + std::to_string(info.param);
                         });

TEST_F(LightSourceDataTest, IntensitiesOfEveryLightAreLoadedAndTheirSlotsSwitchedOn) {
    // Added world light first: the order of adding does not decide what is loaded.
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));

    registry.ApplyLightIntensities();

    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(light - GL_LIGHT0));
        EXPECT_TRUE(isEnabled(light));
        expectIntensitiesOf(light, light);
        EXPECT_EQ(readLight(light, GL_POSITION), kScribble);
    }
    for (GLenum light = GL_LIGHT3; light < GL_LIGHT0 + kSlots; ++light) {
        expectUntouched(light);
    }
}

// AddSource keeps ids unique, so the order of loading shows only when two lights
// share a slot; the list references let a test put them there. The slot then
// holds whatever was loaded last.
TEST_F(LightSourceDataTest, CameraLightsAreLoadedBeforeWorldLights) {
    registry.GetSourcesByRepere(kWorld, false).push_back(makeLight(GL_LIGHT0, 0.5f));
    registry.GetSourcesByRepere(kCamera, false).push_back(makeLight(GL_LIGHT0, 0.0f));

    registry.ApplyLightIntensities();

    expectIntensitiesOf(GL_LIGHT0, GL_LIGHT0, 0.5f);
}

TEST_F(LightSourceDataTest, EachListIsLoadedInItsOrder) {
    Lights& camera = registry.GetSourcesByRepere(kCamera, false);
    Lights& world = registry.GetSourcesByRepere(kWorld, false);
    camera.push_back(makeLight(GL_LIGHT0, 0.0f));
    camera.push_back(makeLight(GL_LIGHT0, 0.5f));
    world.push_back(makeLight(GL_LIGHT1, 0.0f));
    world.push_back(makeLight(GL_LIGHT1, 0.5f));

    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightPositions(kWorld);
    registry.ApplyLightIntensities();

    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(light - GL_LIGHT0));
        expectFloat4Near(readLight(light, GL_POSITION), positionMovedBy(light, 0.0f, 0.0f, 0.5f));
        expectIntensitiesOf(light, light, 0.5f);
    }
}

class DisableTest : public LightSourceDataTest, public ::testing::WithParamInterface<int> {};

TEST_P(DisableTest, SwitchesOffOneRepereUntilTheNextIntensities) {
    const int repere = GetParam();
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightPositions(kWorld);
    registry.ApplyLightIntensities();
    const std::vector<SlotState> loaded = readAllSlots();

    registry.DisableLightSources(repere);

    const bool cameraOff = repere == kCamera;
    EXPECT_EQ(isEnabled(GL_LIGHT0), !cameraOff);
    EXPECT_EQ(isEnabled(GL_LIGHT1), !cameraOff);
    EXPECT_EQ(isEnabled(GL_LIGHT2), cameraOff);
    EXPECT_EQ(idsOf(cameraList(registry)), (std::vector<int>{GL_LIGHT0, GL_LIGHT1}));
    EXPECT_EQ(idsOf(worldList(registry)), std::vector<int>{GL_LIGHT2});
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
        const SlotState& before = loaded[light - GL_LIGHT0];
        const SlotState now = readSlot(light);
        EXPECT_EQ(now.position, before.position);
        EXPECT_EQ(now.diffuse, before.diffuse);
        EXPECT_EQ(now.specular, before.specular);
    }

    registry.ApplyLightIntensities();
    EXPECT_EQ(readAllSlots(), loaded);
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, DisableTest, ::testing::Values(kCamera, kWorld),
                         [](const auto& info) {
                             return info.param == kCamera ? "Camera" : "World";
                         });

TEST_F(LightSourceDataTest, AnEmptyRegistryLeavesGlAlone) {
    // Two slots on and the rest off, so that a stray enable or disable shows.
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT7);
    const std::vector<SlotState> before = readAllSlots();

    for (int repere : {kCamera, kWorld, 2}) {
        registry.ApplyLightPositions(repere);
        registry.DisableLightSources(repere);
    }
    registry.ApplyLightIntensities();

    EXPECT_EQ(readAllSlots(), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightSourceDataTest, DestroyingTheRegistryLeavesItsSlotsOn) {
    {
        LightSourceData scoped;
        ASSERT_TRUE(add(scoped, kCamera, GL_LIGHT0));
        ASSERT_TRUE(add(scoped, kWorld, GL_LIGHT1));
        scoped.ApplyLightIntensities();
    }
    EXPECT_TRUE(isEnabled(GL_LIGHT0));
    EXPECT_TRUE(isEnabled(GL_LIGHT1));
}

} // namespace
