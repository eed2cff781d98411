// One frame in a real Mesa context: a size change reaches the viewport and
// projection at the next frame only, and only the latest; every frame sends
// the view, the lights and the material again; a selection of nothing draws a
// white frame.
#include "render/DisplayManager.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"
#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// A DisplayManager of the test's own composes frames of a scene model, so its
// window-changed flag is driven here and nowhere else; the model only supplies
// sizes, camera, lights and material.

namespace {

using Viewport = std::array<int, 4>;

constexpr Viewport kSentinelViewport{1, 2, 3, 4};

// The start camera's projection for a window of that aspect, as GLU makes it.
Matrix4 viewerPerspective(double aspect) {
    return gluPerspectiveMatrix(ViewerFacts::kOpeningAngle, aspect, ViewerFacts::kNear,
                                ViewerFacts::kFar);
}

// A viewport and projection that no frame would set, left with the model-view
// matrix selected as a frame leaves it.
Matrix4 loadSentinelViewportAndProjection() {
    glViewport(kSentinelViewport[0], kSentinelViewport[1], kSentinelViewport[2],
               kSentinelViewport[3]);
    fillBothMatrixStacks();
    return readMatrix(GL_PROJECTION_MATRIX);
}

// Leaves something in the back buffer for the frame to clear away, while the
// clear colour stays the one the viewer set.
void paintBackBufferBlackKeepingTheClearColour() {
    const std::array<float, 4> clearColour = readFloat4(GL_COLOR_CLEAR_VALUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

class DisplayManagerTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestContext::resetState(); }

    // Both halves of a size change, as the scene model and the event loop make it.
    static void resize(Modele& scene, DisplayManager& display, std::uint32_t width,
                       std::uint32_t height) {
        scene.Redimensionnement(width, height);
        display.setWindowChanged();
    }
};

TEST_F(DisplayManagerTest, FirstFrameAfterConstructionAppliesViewportAndProjection) {
    const Modele scene(640, 480);
    DisplayManager display;
    loadSentinelViewportAndProjection();

    display.Affichage(scene);

    EXPECT_EQ(readViewport(), (Viewport{0, 0, 640, 480}));
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(640.0 / 480.0));
    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(DisplayManagerTest, SeveralSizeChangesBetweenFramesApplyOnlyTheLatest) {
    Modele scene(700, 700);
    DisplayManager display;
    display.Affichage(scene);

    resize(scene, display, 300, 200);
    resize(scene, display, 1000, 100);
    resize(scene, display, 500, 400);
    display.Affichage(scene);

    EXPECT_EQ(readViewport(), (Viewport{0, 0, 500, 400}));
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(1.25));
}

TEST_F(DisplayManagerTest, ASizeChangeLeavesGlAsItWasUntilTheNextFrame) {
    Modele scene(640, 480);
    DisplayManager display;
    display.Affichage(scene);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    resize(scene, display, 300, 200);

    EXPECT_EQ(readViewport(), (Viewport{0, 0, 640, 480}));
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);
}

TEST_F(DisplayManagerTest, OfTwoFramesAfterOneSizeChangeOnlyTheFirstApplies) {
    Modele scene(700, 700);
    DisplayManager display;
    display.Affichage(scene);
    resize(scene, display, 800, 600);

    display.Affichage(scene);
    EXPECT_EQ(readViewport(), (Viewport{0, 0, 800, 600}));

    const Matrix4 sentinelProjection = loadSentinelViewportAndProjection();
    display.Affichage(scene);
    EXPECT_EQ(readViewport(), kSentinelViewport);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), sentinelProjection);
}

TEST_F(DisplayManagerTest, EveryFrameSendsViewLightAndMaterialAgain) {
    Modele scene(700, 700);
    DisplayManager display;
    display.Affichage(scene);
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    // Overwrite what the frame set, and leave the projection matrix selected.
    glTranslated(3.0, 4.0, 5.0);
    const float elsewhere[4] = {7.0f, 8.0f, 9.0f, 1.0f};
    const float dim[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, elsewhere);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
    glDisable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, dim);
    glMatrixMode(GL_PROJECTION);

    display.Affichage(scene);

    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), ViewerFacts::kLightPosition);
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_DIFFUSE), ViewerFacts::kLightIntensity);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_NEAR_VALUE(readMaterial(GL_FRONT, GL_DIFFUSE), ViewerFacts::kDiffuse);
    EXPECT_NEAR_VALUE(readMaterial(GL_BACK, GL_DIFFUSE), ViewerFacts::kDiffuse);
}

struct EmptySelection : NamedCase {
    int selection;
};

const EmptySelection kEmptySelections[] = {
    {{"Three"}, 3},
    {{"MinusOne"}, -1},
    {{"Large"}, 1000},
    {{"LoadedModelWithoutScene"}, Modele::kLoadedScene},
};

class EmptySelectionTest : public DisplayManagerTest,
                           public ::testing::WithParamInterface<EmptySelection> {};

TEST_P(EmptySelectionTest, FrameIsOnlyClearedToWhite) {
    Modele scene(700, 700);
    // The loaded-model scene draws nothing when the last load failed.
    WrapperAssimp::getInstance()->rechargeScene("/nonexistent/viewer-test-model.3ds");
    scene.SetSelection(GetParam().selection);
    DisplayManager display;
    paintBackBufferBlackKeepingTheClearColour();

    display.Affichage(scene);

    EXPECT_EQ(readBackBuffer().countOther(Rgb{255, 255, 255}), 0);
}

INSTANTIATE_TEST_SUITE_P(Selections, EmptySelectionTest, ::testing::ValuesIn(kEmptySelections),
                         CaseName());

} // namespace
