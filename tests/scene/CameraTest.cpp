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
    return gluLookAtMatrix(v.position.data(), v.aim.data(), v.up.data());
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
                      gluPerspectiveMatrix(v.angle, v.aspect, v.zNear, v.zFar));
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
    // gluPerspective(fovy, aspect, n, f) loads, column-major, the scales
    // cot(fovy / 2) / aspect and cot(fovy / 2), the depth terms (f + n) / (n - f)
    // and 2 f n / (n - f), and the -1 that copies -z into w. It reads the angle
    // as degrees: fovy / 2 = 0.4363323129985824 degrees is x = 0.0076154354946677
    // radians, and cot x = 1 / x - x / 3 - ... = 131.3097155121569 (the angle
    // converted to 50 degrees would give cot 25 degrees, 2.14). With n = 0.2 and
    // f = 100000: 100000.2 / -99999.8 and 40000 / -99999.8.
    const double scale = 131.3097155121569;
    const double depth = -1.000004000008;
    const double offset = -0.4000008000016;
    const Matrix4 startPerspective = {scale, 0.0,   0.0,    0.0,  // column 1
                                      0.0,   scale, 0.0,    0.0,  // column 2
                                      0.0,   0.0,   depth,  -1.0, // column 3
                                      0.0,   0.0,   offset, 0.0}; // column 4
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), startPerspective);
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
    void (*expect)(CameraValues&); // what the change does to the stored values
};

const SetterCase kSetterCases[] = {
    {{"SetpositionX"},
     [](Camera& c) { c.SetpositionX(-70.0); },
     [](CameraValues& v) { v.position[0] = -70.0; }},
    {{"SetpositionY"},
     [](Camera& c) { c.SetpositionY(80.0); },
     [](CameraValues& v) { v.position[1] = 80.0; }},
    {{"SetpositionZ"},
     [](Camera& c) { c.SetpositionZ(-5400.0); },
     [](CameraValues& v) { v.position[2] = -5400.0; }},
    {{"SetpointDeViseX"},
     [](Camera& c) { c.SetpointDeViseX(11.0); },
     [](CameraValues& v) { v.aim[0] = 11.0; }},
    {{"SetpointDeViseY"},
     [](Camera& c) { c.SetpointDeViseY(-12.0); },
     [](CameraValues& v) { v.aim[1] = -12.0; }},
    {{"SetpointDeViseZ"},
     [](Camera& c) { c.SetpointDeViseZ(13.0); },
     [](CameraValues& v) { v.aim[2] = 13.0; }},
    {{"SetMAngleOuvertureY"},
     [](Camera& c) { c.SetMAngleOuvertureY(kOpeningAngle); },
     [](CameraValues& v) { v.angle = kOpeningAngle; }},
    {{"SetMAspect"},
     [](Camera& c) { c.SetMAspect(0.75); },
     [](CameraValues& v) { v.aspect = 0.75; }},
    {{"SetProjection"},
     [](Camera& c) { c.SetProjection(45.0, 2.0, 1.0, 500.0); },
     [](CameraValues& v) {
         v.angle = 45.0;
         v.aspect = 2.0;
         v.zNear = 1.0;
         v.zFar = 500.0;
     }},
    {{"UpdateAspectKeepsAngleNearFar"},
     [](Camera& c) { c.UpdateAspect(0.4); },
     [](CameraValues& v) { v.aspect = 0.4; }},
    {{"LookAt"},
     [](Camera& c) {
         const double position[3] = {9.0, 8.0, 7.0};
         const double aim[3] = {0.0, -1.0, 2.0};
         const double up[3] = {1.0, 0.0, 0.0};
         c.LookAt(position, aim, up);
     },
     [](CameraValues& v) {
         v.position = {9.0, 8.0, 7.0};
         v.aim = {0.0, -1.0, 2.0};
         v.up = {1.0, 0.0, 0.0};
     }},
};

class CameraSetterTest : public CameraTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(CameraSetterTest, StoresOnlyItsValueAndLeavesGlUntilTheNextApply) {
    Camera camera = makeCamera(kDistinct);
    fillBothMatrixStacks();
    const GlSnapshot before = snapshot();

    GetParam().change(camera);
    expectGlUnchanged(before);

    CameraValues expected = kDistinct;
    GetParam().expect(expected);
    expectCameraHolds(camera, expected);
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
};

const DegenerateCase kDegenerateCases[] = {
    {{"AimAtTheEye"}, {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {0.0, 1.0, 0.0}},
    {{"UpAlongTheSight"}, kEye, kAim, {0.0, 0.0, 1.0}},
    {{"UpAgainstTheSight"}, kEye, kAim, {0.0, 0.0, -7.0}},
    {{"ZeroUp"}, {3.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
};

class CameraDegenerateTest : public CameraTest,
                             public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(CameraDegenerateTest, IsHandedToGluLookAtUnchanged) {
    const DegenerateCase& c = GetParam();
    const CameraValues values = {30.0, 1.0, 1.0, 100.0, c.position, c.aim, c.up};
    const Camera camera = makeCamera(values);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    camera.ApplyCameraCoordinates();

    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(values));
    EXPECT_EQ(toVec3(camera.getMPosition()), c.position);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), c.aim);
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), c.up);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraDegenerateTest, ::testing::ValuesIn(kDegenerateCases),
                         CaseName());

} // namespace
