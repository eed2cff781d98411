// The camera in a real Mesa context: it keeps the thirteen values it is given
// or set, in order, without touching GL, and loads exactly the documented
// projection and viewing matrices of them when asked, on the stack it must;
// degenerate views reach GL as GLU makes them, unmended.
#include "scene/Camera.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ViewerFacts::kAim;
using ViewerFacts::kEye;
using ViewerFacts::kFar;
using ViewerFacts::kNear;
using ViewerFacts::kOpeningAngle;
using ViewerFacts::kUp;

// The thirteen values a camera is built from, in constructor order.
struct CameraValues {
    double angle, aspect, zNear, zFar;
    Vec3 position, aim, up;
};

// Every value distinct, so that two fields swapped anywhere show in a getter or a matrix.
const CameraValues kDistinct = {
    30.0, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}};
// What the scene model builds its camera with for a 700 x 700 window: aspect 700 / 700.
const CameraValues kViewerStart = {kOpeningAngle, 1.0, kNear, kFar, kEye, kAim, kUp};

Camera makeCamera(const CameraValues& v) {
    return Camera(v.angle, v.aspect, v.zNear, v.zFar, v.position[0], v.position[1], v.position[2],
                  v.aim[0], v.aim[1], v.aim[2], v.up[0], v.up[1], v.up[2]);
}

Matrix4 lookAtOf(const CameraValues& v) {
    return documentedLookAt(v.position, v.aim, v.up);
}

struct GlSnapshot {
    Matrix4 projection, modelView;
    int mode;
};

GlSnapshot snapshot() {
    return {readMatrix(GL_PROJECTION_MATRIX), readMatrix(GL_MODELVIEW_MATRIX),
            readInt(GL_MATRIX_MODE)};
}

void expectGlUnchanged(const GlSnapshot& before) {
    const GlSnapshot now = snapshot();
    EXPECT_EQ(now.projection, before.projection);
    EXPECT_EQ(now.modelView, before.modelView);
    EXPECT_EQ(now.mode, before.mode);
}

// Reads the camera back through its getters and through what its two apply
// operations load into GL; aspect, near and far are visible only in GL.
void expectCameraHolds(const Camera& camera, const CameraValues& v) {
    EXPECT_EQ(camera.getMAngleOuvertureY(), v.angle);
    EXPECT_EQ(toVec3(camera.getMPosition()), v.position);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), v.aim);
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), v.up);

    Camera::ClearModelView();
    camera.ApplyCameraCoordinates();
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(v));
    camera.ApplyPerspectiveProjection();
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX),
                      documentedPerspective(v.angle, v.aspect, v.zNear, v.zFar));
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestContext::resetState(); }
};

// ---------------------------------------------------------------- construction

struct ConstructionCase : NamedCase {
    CameraValues values;
};

const ConstructionCase kConstructionCases[] = {
    {{"DistinctValues"}, kDistinct},
    {{"ViewerStart"}, kViewerStart},
};

class CameraConstructionTest : public CameraTest,
                               public ::testing::WithParamInterface<ConstructionCase> {};

TEST_P(CameraConstructionTest, StoresTheThirteenValuesInOrderWithoutTouchingGl) {
    fillBothMatrixStacks();
    const GlSnapshot before = snapshot();
    const Camera camera = makeCamera(GetParam().values);
    expectGlUnchanged(before);

    expectCameraHolds(camera, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraConstructionTest, ::testing::ValuesIn(kConstructionCases),
                         CaseName());

// ---------------------------------------------------------------- apply operations

TEST_F(CameraTest, PerspectiveSelectsTheProjectionAndLoadsTheAngleUnconverted) {
    fillBothMatrixStacks();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);

    makeCamera(kViewerStart).ApplyPerspectiveProjection();

    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), ViewerFacts::kStartProjection);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), modelView);
}

TEST_F(CameraTest, CameraCoordinatesMultiplyTheCurrentMatrixAndSelectNothing) {
    fillBothMatrixStacks();
    glMatrixMode(GL_PROJECTION);
    const GlSnapshot before = snapshot();

    makeCamera(kDistinct).ApplyCameraCoordinates();

    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX),
                      multiply(before.projection, lookAtOf(kDistinct)));
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), before.modelView);
}

TEST_F(CameraTest, CameraCoordinatesTwiceComposeBothViews) {
    fillBothMatrixStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);
    const Camera camera = makeCamera(kViewerStart);

    camera.ApplyCameraCoordinates();
    camera.ApplyCameraCoordinates();

    const Matrix4 view = lookAtOf(kViewerStart);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), multiply(multiply(before, view), view));
}

TEST_F(CameraTest, ClearOperationsSelectTheirStackAndLoadTheIdentity) {
    fillBothMatrixStacks();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    Camera::ClearProjection();
    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), kIdentity);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), modelView);

    fillBothMatrixStacks();
    glMatrixMode(GL_PROJECTION);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    Camera::ClearModelView();
    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), kIdentity);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);
}

// ---------------------------------------------------------------- setters

struct SetterCase : NamedCase {
    void (*change)(Camera&);
    CameraValues expected; // kDistinct with the change written in
};

// From kDistinct: angle 30, aspect 1.5, near 0.5, far 200, eye (1, 2, 3),
// aim (-4, 5, -6), up (0.25, 1, 0.5).
const SetterCase kSetterCases[] = {
    {{"SetpositionX"},
     [](Camera& c) { c.SetpositionX(-70.0); },
     {30.0, 1.5, 0.5, 200.0, {-70.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetpositionY"},
     [](Camera& c) { c.SetpositionY(80.0); },
     {30.0, 1.5, 0.5, 200.0, {1.0, 80.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetpositionZ"},
     [](Camera& c) { c.SetpositionZ(-5400.0); },
     {30.0, 1.5, 0.5, 200.0, {1.0, 2.0, -5400.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetpointDeViseX"},
     [](Camera& c) { c.SetpointDeViseX(11.0); },
     {30.0, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {11.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetpointDeViseY"},
     [](Camera& c) { c.SetpointDeViseY(-12.0); },
     {30.0, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, -12.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetpointDeViseZ"},
     [](Camera& c) { c.SetpointDeViseZ(13.0); },
     {30.0, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, 13.0}, {0.25, 1.0, 0.5}}},
    {{"SetMAngleOuvertureY"},
     [](Camera& c) { c.SetMAngleOuvertureY(0.8726646259971648); },
     {0.8726646259971648, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetMAspect"},
     [](Camera& c) { c.SetMAspect(0.75); },
     {30.0, 0.75, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"SetProjection"},
     [](Camera& c) { c.SetProjection(45.0, 2.0, 1.0, 500.0); },
     {45.0, 2.0, 1.0, 500.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"UpdateAspectKeepsAngleNearFar"},
     [](Camera& c) { c.UpdateAspect(0.4); },
     {30.0, 0.4, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}}},
    {{"LookAt"},
     [](Camera& c) {
         const double position[3] = {9.0, 8.0, 7.0};
         const double aim[3] = {0.0, -1.0, 2.0};
         const double up[3] = {1.0, 0.0, 0.0};
         c.LookAt(position, aim, up);
     },
     {30.0, 1.5, 0.5, 200.0, {9.0, 8.0, 7.0}, {0.0, -1.0, 2.0}, {1.0, 0.0, 0.0}}},
};

class CameraSetterTest : public CameraTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(CameraSetterTest, StoresOnlyItsValueAndLeavesGlUntilTheNextApply) {
    Camera camera = makeCamera(kDistinct);
    fillBothMatrixStacks();
    const GlSnapshot before = snapshot();

    GetParam().change(camera);
    expectGlUnchanged(before);

    expectCameraHolds(camera, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraSetterTest, ::testing::ValuesIn(kSetterCases), CaseName());

TEST_F(CameraTest, LookAtCopiesTheVectorsRatherThanKeepingThePointers) {
    Camera camera = makeCamera(kDistinct);
    double position[3] = {9.0, 8.0, 7.0};
    double aim[3] = {0.0, -1.0, 2.0};
    double up[3] = {1.0, 0.0, 0.0};
    camera.LookAt(position, aim, up);

    std::fill(position, position + 3, -1.0);
    std::fill(aim, aim + 3, -2.0);
    std::fill(up, up + 3, -3.0);

    EXPECT_EQ(toVec3(camera.getMPosition()), (Vec3{9.0, 8.0, 7.0}));
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), (Vec3{0.0, -1.0, 2.0}));
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), (Vec3{1.0, 0.0, 0.0}));
}

TEST_F(CameraTest, CopyHoldsTheSameValues) {
    const Camera original = makeCamera(kDistinct);
    Camera copy = original;
    copy.SetpositionX(100.0); // the copy owns its own vectors
    EXPECT_EQ(original.getMPosition()[0], kDistinct.position[0]);

    const Camera second = original;
    expectCameraHolds(second, kDistinct);
}

// ---------------------------------------------------------------- degenerate views

struct DegenerateCase : NamedCase {
    Vec3 position, aim, up;
    Matrix4 view; // column-major
};

// GLU's gluLookAt leaves a zero vector as it is when it makes its vectors
// unit: with no line of sight, or an up along it, the side and up rows are
// zero and only what is left of -f and the translation by -eye remain.
const DegenerateCase kDegenerateCases[] = {
    // f = 0: every row zero, and so the translation too.
    {{"AimAtTheEye"},
     {1.0, 2.0, 3.0},
     {1.0, 2.0, 3.0},
     {0.0, 1.0, 0.0},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    // f = +z, s = f x up = 0: the one row left is -f = (0, 0, -1), and
    // -f . (-eye) = -5400.
    {{"UpAlongTheSight"},
     kEye,
     kAim,
     {0.0, 0.0, 1.0},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -5400, 1}},
    {{"UpAgainstTheSight"},
     kEye,
     kAim,
     {0.0, 0.0, -7.0},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -5400, 1}},
    // f = -x, s = 0: the row left is -f = (1, 0, 0), and (1, 0, 0) . (-3, 0, 0) = -3.
    {{"ZeroUp"},
     {3.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3, 1}},
};

class CameraDegenerateTest : public CameraTest,
                             public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(CameraDegenerateTest, LoadsWhatGluLookAtMakesOfItUnmended) {
    const DegenerateCase& c = GetParam();
    const CameraValues values = {30.0, 1.0, 1.0, 100.0, c.position, c.aim, c.up};
    const Camera camera = makeCamera(values);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    camera.ApplyCameraCoordinates();

    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), c.view);
    EXPECT_EQ(toVec3(camera.getMPosition()), c.position);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), c.aim);
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), c.up);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraDegenerateTest, ::testing::ValuesIn(kDegenerateCases),
                         CaseName());

} // namespace
