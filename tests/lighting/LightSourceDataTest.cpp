// The registry of lights in a real Mesa context: which list, camera frame or
// world, each light goes to, that an id is taken once, the order in which
// lights are loaded into GL under the matrix current at each call, and what
// deleting and disabling leave in GL's slots.
#include "lighting/LightSourceData.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"
#include "lighting/PointLightSource.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Light = LightSourceData::PointLightSource;
using Lights = std::vector<Light>;

// The repère goes into the registry as a plain int. Only 1 means the camera frame; the other
// values these tests try (0, 2, -1, 5, 7, 1000) end up with the world lights, so kWorld is just
// one of several ways to name that frame.
constexpr int kCamera = 1;
constexpr int kWorld = 0;
// OpenGL guarantees at least eight lights, with consecutive enums. The loops below count on that
// and run from GL_LIGHT0 to GL_LIGHT0 + 7.
constexpr GLenum kSlots = 8;

// Keeps the order of the list, so that one comparison of vectors checks which lights are there,
// how many, and in what order.
std::vector<int> idsOf(const Lights& lights) {
    std::vector<int> ids;
    for (const Light& light : lights) {
        ids.push_back(light.getLightId());
    }
    return ids;
}

// With the flag false, the registry gives the list the repère itself belongs to.
const Lights& cameraList(const LightSourceData& registry) {
    return registry.GetSourcesByRepere(kCamera, false);
}

// With the flag true, the registry gives the list the repère does not belong to, so the world list
// is reached here through kCamera. Tests using this helper therefore lean on the flag, which
// SelectionTest checks by itself.
const Lights& worldList(const LightSourceData& registry) {
    return registry.GetSourcesByRepere(kCamera, true);
}

// Each test light gets values derived from its slot, so a slot's content tells
// which light loaded it: GL_LIGHTn sits at (n, 2n, -3) with diffuse
// (0.05n, 0.1, 0.2) and specular (0.3, 0.05n, 0.4); a variant adds to n.
struct LightValues {
    // Position, diffuse and specular, in the order in which AddSource and the light's constructor
    // take them. The fourth components are left out because callers cannot set them; the checks
    // below expect 1 there.
    float x, y, z, dr, dg, db, sr, sg, sb;
};

// For GL_LIGHT1 and a variant of 0.5, n is 1.5: position (1.5, 3, -3), diffuse red 0.075, specular
// green 0.075. The tests use only 0 and 0.5 as variants, so a varied light never matches an
// unvaried one of another slot. The id must not be below GL_LIGHT0, because the subtraction is
// unsigned and would wrap to a huge n.
LightValues valuesFor(GLenum id, float variant = 0.0f) {
    const auto n = static_cast<float>(id - GL_LIGHT0) + variant;
    return {n, 2.0f * n, -3.0f, 0.05f * n, 0.1f, 0.2f, 0.3f, 0.05f * n, 0.4f};
}

// Hands back the registry's own answer, so a caller can check a refusal as well as an acceptance.
bool add(LightSourceData& registry, int repere, GLenum id, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    return registry.AddSource(repere, static_cast<int>(id), v.x, v.y, v.z, v.dr, v.dg, v.db, v.sr,
                              v.sg, v.sb);
}

// Builds the same light that add would describe, but without the registry, so that a test can push
// it straight into a list and give two lights one id.
Light makeLight(GLenum id, float variant) {
    const LightValues v = valuesFor(id, variant);
    return Light(static_cast<int>(id), v.x, v.y, v.z, v.dr, v.dg, v.db, v.sr, v.sg, v.sb);
}

// Compares exactly, since a light should store the very floats it was given. The 1 at the end of
// each quadruple is the w or alpha that no argument supplied.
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

// Entry i is the slot GL_LIGHT0 + i. DisableTest indexes its snapshot that way, so the order must
// stay.
std::vector<LightSlot> readAllSlots() {
    std::vector<LightSlot> slots;
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kSlots; ++light) {
        slots.push_back(readLightSlot(light));
    }
    return slots;
}

// Differs from every test light in each position component that could be mistaken: z is -9 where
// theirs is -3, and w is 0 where theirs is 1. The last component also differs from the alpha of 1
// that every loaded intensity has.
const Float4 kScribble = {-9.0f, -9.0f, -9.0f, 0.0f};

// Values no test light uses, loaded under the identity, every slot off.
void scribbleOverAllSlots() {
    // GL multiplies a light position by the model-view matrix current at glLightfv and keeps the
    // result. Under the identity the scribble reads back unchanged, which the exact comparisons in
    // expectUntouched need. The push and pop give the caller's matrix back, but the matrix mode
    // stays GL_MODELVIEW.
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

// Takes the slot to read apart from the id and variant whose values it should hold. The position
// is left out because its expected value depends on the matrix at the time of loading, which only
// the calling test knows.
void expectIntensitiesOf(GLenum slot, GLenum id, float variant = 0.0f) {
    const LightValues v = valuesFor(id, variant);
    EXPECT_NEAR_VALUE(readLight(slot, GL_DIFFUSE), (Float4{v.dr, v.dg, v.db, 1.0f}));
    EXPECT_NEAR_VALUE(readLight(slot, GL_SPECULAR), (Float4{v.sr, v.sg, v.sb, 1.0f}));
}

// Holds only if neither a value nor the enable flag has changed since scribbleOverAllSlots ran, so
// it also catches a light that was switched on but not loaded, or loaded but left off.
void expectUntouched(GLenum slot) {
    const LightSlot s = readLightSlot(slot);
    EXPECT_EQ(s.position, kScribble);
    EXPECT_EQ(s.diffuse, kScribble);
    EXPECT_EQ(s.specular, kScribble);
    EXPECT_FALSE(s.enabled);
}

// Replaces the matrix instead of multiplying onto it, so calls do not add up: after (10, 0) and
// then (0, 100), a point moves by 100 along y and not at all along x.
void loadTranslation(double x, double y) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(x, y, 0.0);
}

// GoogleTest builds a new fixture for each test, so the registry starts empty every time. The GL
// state is not part of the fixture and would carry over, which is why SetUp resets it and then
// scribbles over the slots.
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
    using ViewerFacts::kLightIntensity;
    using ViewerFacts::kLightPosition;
    // Compared again at the end: adding must only store the light, and GL must see nothing until
    // one of the Apply calls.
    const std::vector<LightSlot> before = readAllSlots();

    EXPECT_TRUE(registry.AddSource(1, GL_LIGHT0, kLightPosition[0], kLightPosition[1],
                                   kLightPosition[2], kLightIntensity[0], kLightIntensity[1],
                                   kLightIntensity[2], kLightIntensity[0], kLightIntensity[1],
                                   kLightIntensity[2]));

    ASSERT_EQ(cameraList(registry).size(), 1u);
    const Light& light = cameraList(registry).front();
    EXPECT_EQ(light.getLightId(), 0x4000); // GL_LIGHT0
    // The whole quadruple is compared, so the w that AddSource was not given is checked too, as
    // are the alphas below.
    EXPECT_EQ(toFloat4(light.getLightPosition()), kLightPosition);
    EXPECT_EQ(toFloat4(light.getDiffuseIntensity()), kLightIntensity);
    EXPECT_EQ(toFloat4(light.getSpecularIntensity()), kLightIntensity);
    EXPECT_TRUE(worldList(registry).empty());
    EXPECT_EQ(readAllSlots(), before);
}

// Two additions in a row. The first must succeed, and secondAdded is the answer expected from the
// second.
struct UniquenessCase : NamedCase {
    int firstRepere;
    GLenum firstId;
    int secondRepere;
    GLenum secondId;
    bool secondAdded;
};

class UniqueSlotTest : public LightSourceDataTest,
                       public ::testing::WithParamInterface<UniquenessCase> {};

TEST_P(UniqueSlotTest, AnIdIsTakenAtMostOnceAcrossBothLists) {
    const UniquenessCase& c = GetParam();
    ASSERT_TRUE(add(registry, c.firstRepere, c.firstId));

    // The variant sets the second light apart from the first even when both have the same id. Had
    // a refused addition overwritten the first light, the check below would find n + 0.5 in place
    // of n.
    EXPECT_EQ(add(registry, c.secondRepere, c.secondId, 0.5f), c.secondAdded);

    // Fetched after both additions, so the reference and its elements are up to date. If both
    // lights share a list, the first is at its front and the second at its back; otherwise each is
    // alone in its own list, and front and back still find them.
    const Lights& firstList = registry.GetSourcesByRepere(c.firstRepere, false);
    const size_t total = cameraList(registry).size() + worldList(registry).size();
    EXPECT_EQ(total, c.secondAdded ? 2u : 1u);
    expectHoldsValues(firstList.front(), c.firstId); // a refused light replaces nothing
    if (c.secondAdded) {
        expectHoldsValues(registry.GetSourcesByRepere(c.secondRepere, false).back(), c.secondId,
                          0.5f);
    }
}

const UniquenessCase kUniquenessCases[] = {
    {{"SameIdCameraTwice"}, kCamera, GL_LIGHT0, kCamera, GL_LIGHT0, false},
    {{"SameIdCameraThenWorld"}, kCamera, GL_LIGHT0, kWorld, GL_LIGHT0, false},
    {{"SameIdWorldThenCamera"}, kWorld, GL_LIGHT0, kCamera, GL_LIGHT0, false},
    {{"SameIdWorldTwice"}, kWorld, GL_LIGHT3, kWorld, GL_LIGHT3, false},
    {{"SameIdTwoWorldReperes"}, 2, GL_LIGHT3, -1, GL_LIGHT3, false},
    {{"OtherIdCamera"}, kCamera, GL_LIGHT0, kCamera, GL_LIGHT1, true},
    {{"OtherIdWorld"}, kCamera, GL_LIGHT0, kWorld, GL_LIGHT1, true},
    {{"OtherIdTwoWorldReperes"}, kWorld, GL_LIGHT3, 5, GL_LIGHT4, true},
};

INSTANTIATE_TEST_SUITE_P(LightSourceData, UniqueSlotTest, ::testing::ValuesIn(kUniquenessCases),
                         CaseName());

// ---------------------------------------------------------------- the two lists

struct SelectionCase : NamedCase {
    // The camera list is expected exactly when one of two things holds but not both: the repère is
    // 1, or otherList is set. For example, (0, true) gives the camera list and (1, true) the world
    // list.
    int repere;
    bool otherList;
    bool cameraListExpected;
};

class SelectionTest : public LightSourceDataTest,
                      public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, GetSourcesByRepereSelectsTheList) {
    const SelectionCase& c = GetParam();
    // One light with its own id in each list, so a single id is enough to tell which list came
    // back.
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT1));

    Lights& selected = registry.GetSourcesByRepere(c.repere, c.otherList);

    const GLenum expectedId = c.cameraListExpected ? GL_LIGHT0 : GL_LIGHT1;
    EXPECT_EQ(idsOf(selected), std::vector<int>{static_cast<int>(expectedId)});
    // std::as_const picks the const overload. Comparing addresses shows that both overloads refer
    // to the same list inside the registry, where comparing contents would also accept a copy.
    EXPECT_EQ(&std::as_const(registry).GetSourcesByRepere(c.repere, c.otherList), &selected);
}

const SelectionCase kSelectionCases[] = {
    {{"CameraOwn"}, 1, false, true},     {{"CameraOther"}, 1, true, false},
    {{"ZeroOwn"}, 0, false, false},      {{"ZeroOther"}, 0, true, true},
    {{"TwoOwn"}, 2, false, false},       {{"TwoOther"}, 2, true, true},
    {{"MinusOneOwn"}, -1, false, false}, {{"MinusOneOther"}, -1, true, true},
};

INSTANTIATE_TEST_SUITE_P(LightSourceData, SelectionTest, ::testing::ValuesIn(kSelectionCases),
                         CaseName());

// A repère the light registry is handed, named for the test listings.
struct RepereCase : NamedCase {
    int repere;
};

// The two frames, for the tests that run once in each.
const RepereCase kBothFrames[] = {{{"Camera"}, kCamera}, {{"World"}, kWorld}};

class RepereTest : public LightSourceDataTest, public ::testing::WithParamInterface<RepereCase> {};

TEST_P(RepereTest, OnlyRepereOneIsTheCameraFrame) {
    const int repere = GetParam().repere;
    const bool camera = repere == 1;
    ASSERT_TRUE(add(registry, repere, GL_LIGHT3));

    EXPECT_EQ(cameraList(registry).size(), camera ? 1u : 0u);
    EXPECT_EQ(worldList(registry).size(), camera ? 0u : 1u);

    // Whatever the repère, the light is loaded with the lights of its list.
    registry.ApplyLightPositions(camera ? kWorld : kCamera);
    // The call above was for the frame this light is not in, so its slot must still hold the
    // scribble.
    expectUntouched(GL_LIGHT3);
    registry.ApplyLightPositions(camera ? kCamera : kWorld);
    // GL_LIGHT3's own (3, 6, -3), under the identity.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT3, GL_POSITION), (Float4{3.0f, 6.0f, -3.0f, 1.0f}));
}

const RepereCase kReperes[] = {
    {{"One"}, 1}, {{"Zero"}, 0}, {{"Two"}, 2}, {{"MinusOne"}, -1}, {{"Thousand"}, 1000},
};

INSTANTIATE_TEST_SUITE_P(LightSourceData, RepereTest, ::testing::ValuesIn(kReperes), CaseName());

// ---------------------------------------------------------------- order and deletion

class ListOrderTest : public LightSourceDataTest,
                      public ::testing::WithParamInterface<RepereCase> {};

TEST_P(ListOrderTest, AddAndDeleteKeepTheOrderOfTheOthers) {
    const int repere = GetParam().repere;
    // Added as 2, 0, 5 and not in rising order, so a registry that sorted by id would fail.
    ASSERT_TRUE(add(registry, repere, GL_LIGHT2));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT0));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT5));
    const std::vector<int> added = {GL_LIGHT2, GL_LIGHT0, GL_LIGHT5};
    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(repere, false)), added);

    EXPECT_TRUE(registry.DeleteSource(GL_LIGHT0));

    // Refers to the list itself and not to an element, so it stays valid through the later
    // addition and deletion and shows their effect at the end of the test.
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

INSTANTIATE_TEST_SUITE_P(LightSourceData, ListOrderTest, ::testing::ValuesIn(kBothFrames),
                         CaseName());

class DeleteTest : public LightSourceDataTest, public ::testing::WithParamInterface<RepereCase> {};

TEST_P(DeleteTest, RemovesTheLightFromLoadingAndFreesItsId) {
    const int repere = GetParam().repere;
    // A light in the other frame shows that a deletion reaches neither the wrong list nor the
    // wrong light.
    const int otherRepere = repere == kCamera ? kWorld : kCamera;
    ASSERT_TRUE(add(registry, repere, GL_LIGHT1));
    ASSERT_TRUE(add(registry, repere, GL_LIGHT2));
    ASSERT_TRUE(add(registry, otherRepere, GL_LIGHT3));

    EXPECT_TRUE(registry.DeleteSource(GL_LIGHT1));
    // The id is gone after the first deletion, so a second one finds nothing and says so.
    EXPECT_FALSE(registry.DeleteSource(GL_LIGHT1));

    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(repere, false)), std::vector<int>{GL_LIGHT2});
    EXPECT_EQ(idsOf(registry.GetSourcesByRepere(otherRepere, false)), std::vector<int>{GL_LIGHT3});
    // Positions are loaded per frame and intensities for all lights, so these two calls would
    // touch slot 1 if the deleted light were still held anywhere in its old list. Slot 2 being on
    // proves that the loading did take place.
    registry.ApplyLightPositions(repere);
    registry.ApplyLightIntensities();
    expectUntouched(GL_LIGHT1);
    EXPECT_TRUE(isEnabled(GL_LIGHT2));

    // The freed id can be taken again, in either frame, with new values.
    EXPECT_TRUE(add(registry, otherRepere, GL_LIGHT1, 0.5f));
    registry.ApplyLightPositions(otherRepere);
    registry.ApplyLightIntensities();
    // The new light's (1.5, 3, -3), under the identity.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_POSITION), (Float4{1.5f, 3.0f, -3.0f, 1.0f}));
    expectIntensitiesOf(GL_LIGHT1, GL_LIGHT1, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, DeleteTest, ::testing::ValuesIn(kBothFrames), CaseName());

TEST_F(LightSourceDataTest, DeletingAnUnknownIdChangesNothing) {
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT1));

    // One id is a real GL light that was never added, the other is no light enum at all; both get
    // the same answer.
    EXPECT_FALSE(registry.DeleteSource(GL_LIGHT2));
    EXPECT_FALSE(registry.DeleteSource(42));

    EXPECT_EQ(idsOf(cameraList(registry)), std::vector<int>{GL_LIGHT0});
    EXPECT_EQ(idsOf(worldList(registry)), std::vector<int>{GL_LIGHT1});
}

// Deleting makes no GL call, so the light goes on shining in its slot until something else
// disables or reloads it.
TEST_F(LightSourceDataTest, DeletingLeavesTheSlotAsLastLoaded) {
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightIntensities();
    const std::vector<LightSlot> loaded = readAllSlots();

    ASSERT_TRUE(registry.DeleteSource(GL_LIGHT0));

    EXPECT_EQ(readAllSlots(), loaded);
    EXPECT_TRUE(isEnabled(GL_LIGHT0));
}

// ---------------------------------------------------------------- loading into GL

class PositionsTest : public LightSourceDataTest,
                      public ::testing::WithParamInterface<RepereCase> {};

TEST_P(PositionsTest, EachRepereIsLoadedAloneUnderTheMatrixCurrentAtTheCall) {
    const int worldRepere = GetParam().repere;
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    // Added under 7 but loaded below under 0, 2 or -1: the registry matches the frame, not the
    // number the light was added with.
    ASSERT_TRUE(add(registry, 7, GL_LIGHT3));

    // The camera lights, at (0, 0, -3) and (1, 2, -3), moved 10 along x.
    loadTranslation(10.0, 0.0);
    registry.ApplyLightPositions(kCamera);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), (Float4{10.0f, 0.0f, -3.0f, 1.0f}));
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_POSITION), (Float4{11.0f, 2.0f, -3.0f, 1.0f}));
    expectUntouched(GL_LIGHT2);
    expectUntouched(GL_LIGHT3);

    // The world lights, at (2, 4, -3) and (3, 6, -3), moved 100 along y.
    loadTranslation(0.0, 100.0);
    registry.ApplyLightPositions(worldRepere);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT2, GL_POSITION), (Float4{2.0f, 104.0f, -3.0f, 1.0f}));
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT3, GL_POSITION), (Float4{3.0f, 106.0f, -3.0f, 1.0f}));
    // The camera lights keep where the first call put them.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), (Float4{10.0f, 0.0f, -3.0f, 1.0f}));

    // Placing lights never switches a slot on nor loads an intensity.
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 4; ++light) {
        // Placing is only half of the loading; a slot lights up only once ApplyLightIntensities
        // has run as well.
        EXPECT_FALSE(isEnabled(light));
        EXPECT_EQ(readLight(light, GL_DIFFUSE), kScribble);
    }
}

const RepereCase kWorldReperes[] = {
    {{"WorldZero"}, 0},
    {{"WorldTwo"}, 2},
    {{"WorldMinusOne"}, -1},
};

INSTANTIATE_TEST_SUITE_P(LightSourceData, PositionsTest, ::testing::ValuesIn(kWorldReperes),
                         CaseName());

TEST_F(LightSourceDataTest, IntensitiesOfEveryLightAreLoadedAndTheirSlotsSwitchedOn) {
    // Added world light first: the order of adding does not decide what is loaded.
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));

    // Takes no repère: a single call covers both lists.
    registry.ApplyLightIntensities();

    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(light - GL_LIGHT0));
        EXPECT_TRUE(isEnabled(light));
        expectIntensitiesOf(light, light);
        // Intensities leave the position alone, so a light that has never been placed shines from
        // whatever position its slot already held.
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
    // The world light is pushed first, so the result cannot come from the order of pushing. If the
    // camera list is loaded first, the slot ends with the world light's diffuse red of 0.025; the
    // other way round it would be 0.
    registry.GetSourcesByRepere(kWorld, false).push_back(makeLight(GL_LIGHT0, 0.5f));
    registry.GetSourcesByRepere(kCamera, false).push_back(makeLight(GL_LIGHT0, 0.0f));

    registry.ApplyLightIntensities();

    expectIntensitiesOf(GL_LIGHT0, GL_LIGHT0, 0.5f);
}

TEST_F(LightSourceDataTest, EachListIsLoadedInItsOrder) {
    Lights& camera = registry.GetSourcesByRepere(kCamera, false);
    Lights& world = registry.GetSourcesByRepere(kWorld, false);
    // Both lights of a pair share an id, which AddSource would refuse, and differ only in their
    // variant, so the slot tells which came last.
    camera.push_back(makeLight(GL_LIGHT0, 0.0f));
    camera.push_back(makeLight(GL_LIGHT0, 0.5f));
    world.push_back(makeLight(GL_LIGHT1, 0.0f));
    world.push_back(makeLight(GL_LIGHT1, 0.5f));

    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightPositions(kWorld);
    registry.ApplyLightIntensities();

    // Each slot holds the second of its two lights, the variant 0.5: GL_LIGHT0's
    // at (0.5, 1, -3) and GL_LIGHT1's at (1.5, 3, -3), under the identity.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), (Float4{0.5f, 1.0f, -3.0f, 1.0f}));
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_POSITION), (Float4{1.5f, 3.0f, -3.0f, 1.0f}));
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(light - GL_LIGHT0));
        expectIntensitiesOf(light, light, 0.5f);
    }
}

class DisableTest : public LightSourceDataTest, public ::testing::WithParamInterface<RepereCase> {};

TEST_P(DisableTest, SwitchesOffOneRepereUntilTheNextIntensities) {
    const int repere = GetParam().repere;
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT0));
    ASSERT_TRUE(add(registry, kCamera, GL_LIGHT1));
    ASSERT_TRUE(add(registry, kWorld, GL_LIGHT2));
    // Everything is placed and lit first, so that the snapshot holds the full state to which the
    // last step must return.
    registry.ApplyLightPositions(kCamera);
    registry.ApplyLightPositions(kWorld);
    registry.ApplyLightIntensities();
    const std::vector<LightSlot> loaded = readAllSlots();

    registry.DisableLightSources(repere);

    const bool cameraOff = repere == kCamera;
    EXPECT_EQ(isEnabled(GL_LIGHT0), !cameraOff);
    EXPECT_EQ(isEnabled(GL_LIGHT1), !cameraOff);
    // The world light stays on exactly when the camera lights were the ones switched off, and the
    // reverse.
    EXPECT_EQ(isEnabled(GL_LIGHT2), cameraOff);
    // Disabling changes only GL's flags; the registry keeps its lights, which is what lets the
    // next load bring them back.
    EXPECT_EQ(idsOf(cameraList(registry)), (std::vector<int>{GL_LIGHT0, GL_LIGHT1}));
    EXPECT_EQ(idsOf(worldList(registry)), std::vector<int>{GL_LIGHT2});
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
        const LightSlot& before = loaded[light - GL_LIGHT0];
        const LightSlot now = readLightSlot(light);
        // Compared field by field because the enable flag is meant to differ for the lights
        // switched off.
        EXPECT_EQ(now.position, before.position);
        EXPECT_EQ(now.diffuse, before.diffuse);
        EXPECT_EQ(now.specular, before.specular);
    }

    // Intensities alone restore the whole snapshot: GL kept the positions while the slots were
    // off, so they need no second placing.
    registry.ApplyLightIntensities();
    EXPECT_EQ(readAllSlots(), loaded);
}

INSTANTIATE_TEST_SUITE_P(LightSourceData, DisableTest, ::testing::ValuesIn(kBothFrames),
                         CaseName());

TEST_F(LightSourceDataTest, AnEmptyRegistryLeavesGlAlone) {
    // Two slots on and the rest off, so that a stray enable or disable shows.
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT7);
    const std::vector<LightSlot> before = readAllSlots();

    // Both frames and one more world repère, so that the empty case is covered for each way of
    // choosing a list.
    for (int repere : {kCamera, kWorld, 2}) {
        registry.ApplyLightPositions(repere);
        registry.DisableLightSources(repere);
    }
    registry.ApplyLightIntensities();

    EXPECT_EQ(readAllSlots(), before);
    // A GL call with a bad argument would leave the slots as they were and show up only here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightSourceDataTest, DestroyingTheRegistryLeavesItsSlotsOn) {
    {
        // A registry of its own, not the fixture's, so that it is destroyed before the checks
        // below. Its end makes no GL call that turns a light off, so a caller who wants the slots
        // dark must disable them first.
        LightSourceData scoped;
        ASSERT_TRUE(add(scoped, kCamera, GL_LIGHT0));
        ASSERT_TRUE(add(scoped, kWorld, GL_LIGHT1));
        scoped.ApplyLightIntensities();
    }
    EXPECT_TRUE(isEnabled(GL_LIGHT0));
    EXPECT_TRUE(isEnabled(GL_LIGHT1));
}

} // namespace
