// The GL state routines in a real Mesa context: the start state (black on
// white, depth test, no lighting), the clears, where a light's position and
// intensities land in GL, the material on both faces, and that lights and
// material never colour a frame.
#include "render/RenderingGlobalRoutines.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"
#include "lighting/Material.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};
// An image reports how many pixels differ from a colour, so the number that match it is this total
// minus that count.
constexpr int kWindowPixels = GlTestContext::kWidth * GlTestContext::kHeight;

bool isEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

// Puts a slot into a known state that none of the routines would produce.
void setSlot(GLenum light, const Float4& position, const Float4& diffuse, const Float4& specular) {
    // GL multiplies a light position by the model-view matrix current at the call. Loading the
    // identity first makes the stored position equal the given one, and the push and pop give the
    // caller its matrix back. The matrix mode stays at GL_MODELVIEW afterwards.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(light, GL_POSITION, position.data());
    glPopMatrix();
    glLightfv(light, GL_DIFFUSE, diffuse.data());
    glLightfv(light, GL_SPECULAR, specular.data());
}

// With both matrices at identity, vertex coordinates are already normalised device coordinates: x
// and y run from -1 to 1 across the viewport, and a smaller z is nearer. The model-view matrix is
// left current.
void useIdentityMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Drawn in whatever colour is current, so callers set black or white beforehand. Under identity
// matrices the quad covers half the viewport in each direction, and z must lie within -1 to 1 or
// it is clipped away.
void drawQuadAtDepth(double z) {
    glBegin(GL_QUADS);
    glVertex3d(-0.5, -0.5, z);
    glVertex3d(0.5, -0.5, z);
    glVertex3d(0.5, 0.5, z);
    glVertex3d(-0.5, 0.5, z);
    glEnd();
}

class RenderingGlobalRoutinesTest : public ::testing::Test {
protected:
    // GL state outlives a test, so each one starts from a reset. Some tests lean on it without
    // saying so: they expect an identity model-view matrix, GL's default position in GL_LIGHT0, or
    // light slots that are off.
    void SetUp() override { GlTestContext::resetState(); }
};

// ---------------------------------------------------------------- Init and InitView

TEST_F(RenderingGlobalRoutinesTest, InitGivesBlackOnWhiteWithDepthTestAndNoLighting) {
    RenderingGlobalRoutines::Init();

    EXPECT_EQ(readFloat4(GL_COLOR_CLEAR_VALUE), (Float4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(readFloat4(GL_CURRENT_COLOR), (Float4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(isEnabled(GL_LIGHTING));
    // With colour material on, glColor calls would overwrite material values.
    EXPECT_FALSE(isEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(isEnabled(GL_LIGHT0));
}

TEST_F(RenderingGlobalRoutinesTest, InitViewClearsColourToWhite) {
    RenderingGlobalRoutines::Init();
    useIdentityMatrices();
    drawQuadAtDepth(0.0);
    // Without this check an already white buffer would pass the test even if InitView cleared
    // nothing.
    ASSERT_GT(readBackBuffer().countDark(), 0);

    RenderingGlobalRoutines::InitView();

    EXPECT_EQ(readBackBuffer().countOther(kWhite), 0);
}

TEST_F(RenderingGlobalRoutinesTest, InitViewClearsDepth) {
    RenderingGlobalRoutines::Init();
    useIdentityMatrices();
    RenderingGlobalRoutines::InitView();
    // This count, taken on a freshly cleared buffer, is the reference the last draw has to reach
    // again.
    drawQuadAtDepth(0.5);
    const int quadPixels = readBackBuffer().countDark();
    ASSERT_GT(quadPixels, 0);

    // A nearer white quad leaves depths that would hide the farther black one if
    // they survived the clear.
    glColor3f(1.0f, 1.0f, 1.0f);
    drawQuadAtDepth(-0.5);
    // No dark pixel left means the white quad passed the depth test over the whole black one, so
    // its nearer depths are now stored there.
    ASSERT_EQ(readBackBuffer().countDark(), 0);
    RenderingGlobalRoutines::InitView();
    glColor3f(0.0f, 0.0f, 0.0f);
    // With the default depth range, z = 0.5 is depth 0.75 and z = -0.5 is depth 0.25. Had only the
    // colour been cleared, 0.75 would fail against the stored 0.25 and the count would be 0.
    drawQuadAtDepth(0.5);

    EXPECT_EQ(readBackBuffer().countDark(), quadPixels);
}

// ---------------------------------------------------------------- light position

struct PositionCase : NamedCase {
    // Multiplies onto an identity matrix that the test loads first. As a plain function pointer it
    // takes a lambda only if that captures nothing.
    void (*modelView)();
    Float4 given;
    // The given position multiplied by the matrix that modelView builds.
    Float4 inEyeCoordinates;
};

// The translated case adds the offsets: 1 + 10, 2 + 20, 3 + 30. The quarter turn carries the x
// axis onto the y axis, so (1, 0, 5) becomes (0, 1, 5). With w = 0 the translation column is
// multiplied by zero and drops out.
const PositionCase kPositionCases[] = {
    {{"Identity"}, [] {}, {0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}},
    {{"Translated"},
     [] { glTranslated(10.0, 20.0, 30.0); },
     {1.0f, 2.0f, 3.0f, 1.0f},
     {11.0f, 22.0f, 33.0f, 1.0f}},
    {{"RotatedQuarterTurnAboutZ"},
     [] { glRotated(90.0, 0.0, 0.0, 1.0); },
     {1.0f, 0.0f, 5.0f, 1.0f},
     {0.0f, 1.0f, 5.0f, 1.0f}},
    // The routine hands on w as given: a direction is turned but not moved.
    {{"DirectionIgnoresTranslation"},
     [] { glTranslated(10.0, 20.0, 30.0); },
     {0.0f, 1.0f, 0.0f, 0.0f},
     {0.0f, 1.0f, 0.0f, 0.0f}},
};

class LightPositionTest : public RenderingGlobalRoutinesTest,
                          public ::testing::WithParamInterface<PositionCase> {};

TEST_P(LightPositionTest, IsStoredInEyeCoordinatesOfTheCurrentModelView) {
    const PositionCase& c = GetParam();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The matrix has to be in place before the position is applied, because GL transforms the
    // position at that moment and keeps the result.
    c.modelView();

    // A slot other than GL_LIGHT0, so a routine that ignored its argument would be caught by the
    // last check.
    RenderingGlobalRoutines::ApplyPointLightPosition(GL_LIGHT3, c.given.data());

    EXPECT_NEAR_VALUE(readLight(GL_LIGHT3, GL_POSITION), c.inEyeCoordinates);
    EXPECT_FALSE(isEnabled(GL_LIGHT3)); // placing a light does not switch it on
    // Only the named slot is touched.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), (Float4{0.0f, 0.0f, 1.0f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(RenderingGlobalRoutines, LightPositionTest,
                         ::testing::ValuesIn(kPositionCases), CaseName());

// The model-view matrix is still the identity from the reset, so the position is stored as given.
// If GL applied the matrix later, x would read back as 101 instead of 1.
TEST_F(RenderingGlobalRoutinesTest, LaterMatrixChangesDoNotMoveTheLight) {
    const Float4 position = {1.0f, 2.0f, 3.0f, 1.0f};
    RenderingGlobalRoutines::ApplyPointLightPosition(GL_LIGHT2, position.data());
    glTranslated(100.0, 0.0, 0.0);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT2, GL_POSITION), position);
}

// ---------------------------------------------------------------- light intensity

struct SlotCase : NamedCase {
    GLenum light;
};

// The viewer's one light, and two other slots up to the last.
const SlotCase kSlotCases[] = {
    {{"Light0"}, GL_LIGHT0},
    {{"Light5"}, GL_LIGHT5},
    {{"Light7"}, GL_LIGHT7},
};

class LightIntensityTest : public RenderingGlobalRoutinesTest,
                           public ::testing::WithParamInterface<SlotCase> {};

TEST_P(LightIntensityTest, SetsDiffuseAndSpecularAndSwitchesTheSlotOn) {
    const GLenum light = GetParam().light;
    // A slot whose position was never given: GL's default, as resetState leaves it.
    const Float4 defaultPosition = {0.0f, 0.0f, 1.0f, 0.0f};
    // GL starts GL_LIGHT0 with white diffuse and specular and the other slots with black. Setting
    // black here gives all the cases the same start, different from the values applied below.
    setSlot(light, defaultPosition, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    const Float4 ambient = readLight(light, GL_AMBIENT);
    // The three channels differ, and so do the two colours, so swapped channels or swapped
    // arguments would show.
    const Float4 diffuse = {0.6f, 0.5f, 0.4f, 1.0f};
    const Float4 specular = {0.1f, 0.2f, 0.3f, 1.0f};

    RenderingGlobalRoutines::ApplyPointLightIntensity(static_cast<int>(light), diffuse.data(),
                                                      specular.data());

    EXPECT_TRUE(isEnabled(light));
    EXPECT_NEAR_VALUE(readLight(light, GL_DIFFUSE), diffuse);
    EXPECT_NEAR_VALUE(readLight(light, GL_SPECULAR), specular);
    EXPECT_EQ(readLight(light, GL_AMBIENT), ambient); // no ambient term is given
    EXPECT_EQ(readLight(light, GL_POSITION), defaultPosition);
    // GL numbers its light slots consecutively, so adding 0 to 7 to GL_LIGHT0 reaches the eight
    // slots every implementation has.
    for (GLenum other = GL_LIGHT0; other < GL_LIGHT0 + 8; ++other) {
        if (other != light) {
            EXPECT_FALSE(isEnabled(other)) << "GL_LIGHT" << other - GL_LIGHT0;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RenderingGlobalRoutines, LightIntensityTest,
                         ::testing::ValuesIn(kSlotCases), CaseName());

TEST_F(RenderingGlobalRoutinesTest, DisableSwitchesOnlyThatSlotOffAndKeepsItsValues) {
    const Float4 position = {4.0f, 5.0f, 6.0f, 1.0f};
    const Float4 diffuse = {0.6f, 0.6f, 0.6f, 1.0f};
    const Float4 specular = {0.3f, 0.2f, 0.1f, 1.0f};
    RenderingGlobalRoutines::ApplyPointLightPosition(GL_LIGHT1, position.data());
    RenderingGlobalRoutines::ApplyPointLightIntensity(GL_LIGHT1, diffuse.data(), specular.data());
    // A second lit slot, to show that disabling the first does not switch off its neighbour.
    RenderingGlobalRoutines::ApplyPointLightIntensity(GL_LIGHT2, diffuse.data(), specular.data());

    RenderingGlobalRoutines::DisablePointLight(GL_LIGHT1);

    EXPECT_FALSE(isEnabled(GL_LIGHT1));
    EXPECT_TRUE(isEnabled(GL_LIGHT2));
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_POSITION), position);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_DIFFUSE), diffuse);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT1, GL_SPECULAR), specular);

    // Applying the intensity again is enough to switch a disabled slot back on.
    RenderingGlobalRoutines::ApplyPointLightIntensity(GL_LIGHT1, diffuse.data(), specular.data());
    EXPECT_TRUE(isEnabled(GL_LIGHT1));
}

// ---------------------------------------------------------------- material

// A material as GL holds it: each colour completed with an alpha of 1.
struct MaterialValues {
    Float4 ambient, diffuse, specular;
    float shininess;
};

struct MaterialCase : NamedCase {
    // The constructor takes ambient, diffuse and specular as three floats each, then the
    // shininess.
    Material material;
    MaterialValues inGl;
};

// Nine different colour values expose any mix-up between channels or between the three colours.
// The all-zero material shows that alpha is still 1 when the colours are black, and that a
// shininess of 0, the lowest GL accepts, gets through.
const MaterialCase kMaterialCases[] = {
    {{"ViewerDefault"},
     Material(0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 110.0f),
     {ViewerFacts::kAmbient, ViewerFacts::kDiffuse, ViewerFacts::kSpecular,
      ViewerFacts::kShininess}},
    {{"EveryValueDistinct"},
     Material(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 42.0f),
     {{0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}, {0.7f, 0.8f, 0.9f, 1.0f}, 42.0f}},
    {{"ZeroShininess"},
     Material(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
     {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f}},
};

class MaterialStateTest : public RenderingGlobalRoutinesTest,
                          public ::testing::WithParamInterface<MaterialCase> {};

// The trace names the face in failure messages; anything but GL_FRONT is labelled as back.
void expectMaterialOnFace(GLenum face, const MaterialValues& expected) {
    SCOPED_TRACE(face == GL_FRONT ? "front" : "back");
    EXPECT_NEAR_VALUE(readMaterial(face, GL_AMBIENT), expected.ambient);
    EXPECT_NEAR_VALUE(readMaterial(face, GL_DIFFUSE), expected.diffuse);
    EXPECT_NEAR_VALUE(readMaterial(face, GL_SPECULAR), expected.specular);
    // Shininess is a single number, found in the first element of what is read back.
    EXPECT_FLOAT_EQ(readMaterial(face, GL_SHININESS)[0], expected.shininess);
}

TEST_P(MaterialStateTest, SetsTheSameValuesOnFrontAndBackFaces) {
    // Different values on each face first, so a routine that sets only one shows.
    const Float4 front = {0.9f, 0.0f, 0.0f, 0.5f};
    // Alphas of 0.5 and 0.25 also differ from the expected 1, so a routine that left alpha alone
    // would fail.
    const Float4 back = {0.0f, 0.9f, 0.0f, 0.25f};
    for (GLenum parameter : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
        glMaterialfv(GL_FRONT, parameter, front.data());
        glMaterialfv(GL_BACK, parameter, back.data());
    }
    // Neither 3 nor 7 is the shininess of a case in the table.
    glMaterialf(GL_FRONT, GL_SHININESS, 3.0f);
    glMaterialf(GL_BACK, GL_SHININESS, 7.0f);

    RenderingGlobalRoutines::ApplyMaterial(GetParam().material);

    expectMaterialOnFace(GL_FRONT, GetParam().inGl);
    expectMaterialOnFace(GL_BACK, GetParam().inGl);
}

INSTANTIATE_TEST_SUITE_P(RenderingGlobalRoutines, MaterialStateTest,
                         ::testing::ValuesIn(kMaterialCases), CaseName());

TEST_F(RenderingGlobalRoutinesTest, MaterialInGlOutlivesTheCallersRecord) {
    Material callers(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 42.0f);
    RenderingGlobalRoutines::ApplyMaterial(callers);

    // Overwriting the record with ones would change what is read back if GL still referred to the
    // caller's memory.
    callers = Material(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);

    const MaterialValues applied = {
        {0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}, {0.7f, 0.8f, 0.9f, 1.0f}, 42.0f};
    expectMaterialOnFace(GL_FRONT, applied);
    expectMaterialOnFace(GL_BACK, applied);
}

// ---------------------------------------------------------------- the picture

// Solid surfaces with normals, lines and points: anything GL would shade if
// lighting were on.
void drawShadableThings() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The push and pop around each shape keep its offset from adding to the next one's.
    glPushMatrix();
    glTranslated(-0.5, 0.0, 0.0);
    glutSolidSphere(0.3, 24, 12);
    glPopMatrix();
    glPushMatrix();
    glTranslated(0.45, 0.0, 0.0);
    glutWireTeapot(0.3);
    glPopMatrix();
    glBegin(GL_QUADS);
    // The normal is current state in GL, so it also holds for the points drawn further down.
    glNormal3d(0.0, 0.0, 1.0);
    glVertex3d(-0.9, 0.6, 0.0);
    glVertex3d(0.9, 0.6, 0.0);
    glVertex3d(0.9, 0.9, 0.0);
    glVertex3d(-0.9, 0.9, 0.0);
    glEnd();
    glPointSize(4.0f);
    glBegin(GL_POINTS);
    glVertex3d(0.0, -0.7, 0.0);
    glVertex3d(0.2, -0.7, 0.0);
    glEnd();
    // Back to GL's default size, so later drawing is not affected by the larger points.
    glPointSize(1.0f);
}

TEST_F(RenderingGlobalRoutinesTest, LightsAndMaterialNeverColourTheFrame) {
    RenderingGlobalRoutines::Init();
    useIdentityMatrices();
    // Strongly coloured light and material: with lighting on, the shapes would
    // come out red, green or grey instead of black.
    const Float4 red = {1.0f, 0.0f, 0.0f, 1.0f};
    RenderingGlobalRoutines::ApplyPointLightPosition(GL_LIGHT0, ViewerFacts::kLightPosition.data());
    // This also switches GL_LIGHT0 on, but an enabled slot has no effect on colours while
    // GL_LIGHTING is off.
    RenderingGlobalRoutines::ApplyPointLightIntensity(GL_LIGHT0, red.data(), red.data());
    RenderingGlobalRoutines::ApplyMaterial(
        Material(0.0f, 0.8f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 10.0f));

    RenderingGlobalRoutines::InitView();
    drawShadableThings();

    const Image image = readBackBuffer();
    const int black = kWindowPixels - image.countOther(kBlack);
    const int white = kWindowPixels - image.countOther(kWhite);
    // The two minimums rule out a blank or fully covered window, which would satisfy the sum below
    // on its own.
    EXPECT_GT(black, 1000);
    EXPECT_GT(white, 1000); // the background remains
    // No pixel can be both black and white, so the counts add up to the whole window only if there
    // is no third colour; a single shaded pixel makes the sum one short.
    EXPECT_EQ(black + white, kWindowPixels) << "no pixel red, green or grey";
}

} // namespace
