#include "scene/Camera.h"

#include "GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace {

using Vector3 = std::array<double, 3>;

// The thirteen values a camera is built from, in constructor order.
struct CameraValues {
    double angle, aspect, zNear, zFar;
    Vector3 position, aim, up;
};

// Every value distinct, so that two fields swapped anywhere show in a getter or a matrix.
const CameraValues kDistinct = {
    30.0, 1.5, 0.5, 200.0, {1.0, 2.0, 3.0}, {-4.0, 5.0, -6.0}, {0.25, 1.0, 0.5}};
// What the scene model builds its camera with for a 700 x 700 window.
const CameraValues kViewerStart = {
    0.8726646259971648, 1.0, 0.2, 100000.0, {0.0, 0.0, -5400.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

Camera makeCamera(const CameraValues& v) {
    return Camera(v.angle, v.aspect, v.zNear, v.zFar, v.position[0], v.position[1], v.position[2],
                  v.aim[0], v.aim[1], v.aim[2], v.up[0], v.up[1], v.up[2]);
}

Vector3 toVector(const double* xyz) {
    return {xyz[0], xyz[1], xyz[2]};
}

Matrix4 lookAtOf(const CameraValues& v) {
    return gluLookAtMatrix(v.position.data(), v.aim.data(), v.up.data());
}

void fillBothStacks() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3.0, 5.0, -2.0, 7.0, 1.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(5.0, 6.0, 7.0);
    glRotated(20.0, 1.0, 1.0, 0.0);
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
    EXPECT_EQ(toVector(camera.getMPosition()), v.position);
    EXPECT_EQ(toVector(camera.getMPointDeVisee()), v.aim);
    EXPECT_EQ(toVector(camera.getMVecteurVertical()), v.up);

    Camera::ClearModelView();
    camera.ApplyCameraCoordinates();
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(v));
    camera.ApplyPerspectiveProjection();
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX),
                     gluPerspectiveMatrix(v.angle, v.aspect, v.zNear, v.zFar));
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestContext::resetState(); }
};

// ---------------------------------------------------------------- construction

struct ConstructionCase {
    const char* name;
    CameraValues values;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ConstructionCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraConstructionTest : public CameraTest,
                               public ::testing::WithParamInterface<ConstructionCase> {};

TEST_P(CameraConstructionTest, StoresTheThirteenValuesInOrderWithoutTouchingGl) {
    fillBothStacks();
    const GlSnapshot before = snapshot();
    const Camera camera = makeCamera(GetParam().values);
    expectGlUnchanged(before);

    expectCameraHolds(camera, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraConstructionTest,
                         ::testing::Values(ConstructionCase{"DistinctValues", kDistinct},
                                           ConstructionCase{"ViewerStart", kViewerStart}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- apply operations

TEST_F(CameraTest, PerspectiveSelectsTheProjectionAndLoadsTheAngleUnconverted) {
    fillBothStacks();
    glMatrixMode(GL_MODELVIEW);
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);

    makeCamera(kViewerStart).ApplyPerspectiveProjection();

    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    expectMatrixNear(projection, gluPerspectiveMatrix(0.8726646259971648, 1.0, 0.2, 100000.0));
    // cot(0.436 degrees): the radian value is read as degrees. Converted to 50
    // degrees it would be cot(25 degrees), about 2.14.
    EXPECT_NEAR(projection[5], 131.31, 0.01);
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), modelView);
}

TEST_F(CameraTest, CameraCoordinatesMultiplyTheCurrentMatrixAndSelectNothing) {
    fillBothStacks();
    glMatrixMode(GL_PROJECTION);
    const GlSnapshot before = snapshot();

    makeCamera(kDistinct).ApplyCameraCoordinates();

    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX),
                     multiply(before.projection, lookAtOf(kDistinct)));
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), before.modelView);
}

TEST_F(CameraTest, CameraCoordinatesTwiceComposeBothViews) {
    fillBothStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);
    const Camera camera = makeCamera(kViewerStart);

    camera.ApplyCameraCoordinates();
    camera.ApplyCameraCoordinates();

    const Matrix4 view = lookAtOf(kViewerStart);
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), multiply(multiply(before, view), view));
}

TEST_F(CameraTest, ClearOperationsSelectTheirStackAndLoadTheIdentity) {
    const Matrix4 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    fillBothStacks();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    Camera::ClearProjection();
    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), identity);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), modelView);

    fillBothStacks();
    glMatrixMode(GL_PROJECTION);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    Camera::ClearModelView();
    EXPECT_EQ(readInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), identity);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);
}

// ---------------------------------------------------------------- setters

struct SetterCase {
    const char* name;
    void (*change)(Camera&);
    void (*expect)(CameraValues&); // what the change does to the stored values
};

void PrintTo(const SetterCase& c, std::ostream* out) {
    *out << c.name;
}

const SetterCase kSetterCases[] = {
    {"SetpositionX", [](Camera& c) { c.SetpositionX(-70.0); },
     [](CameraValues& v) { v.position[0] = -70.0; }},
    {"SetpositionY", [](Camera& c) { c.SetpositionY(80.0); },
     [](CameraValues& v) { v.position[1] = 80.0; }},
    {"SetpositionZ", [](Camera& c) { c.SetpositionZ(-5400.0); },
     [](CameraValues& v) { v.position[2] = -5400.0; }},
    {"SetpointDeViseX", [](Camera& c) { c.SetpointDeViseX(11.0); },
     [](CameraValues& v) { v.aim[0] = 11.0; }},
    {"SetpointDeViseY", [](Camera& c) { c.SetpointDeViseY(-12.0); },
     [](CameraValues& v) { v.aim[1] = -12.0; }},
    {"SetpointDeViseZ", [](Camera& c) { c.SetpointDeViseZ(13.0); },
     [](CameraValues& v) { v.aim[2] = 13.0; }},
    {"SetMAngleOuvertureY", [](Camera& c) { c.SetMAngleOuvertureY(0.8726646259971648); },
     [](CameraValues& v) { v.angle = 0.8726646259971648; }},
    {"SetMAspect", [](Camera& c) { c.SetMAspect(0.75); }, [](CameraValues& v) { v.aspect = 0.75; }},
    {"SetProjection", [](Camera& c) { c.SetProjection(45.0, 2.0, 1.0, 500.0); },
     [](CameraValues& v) {
         v.angle = 45.0;
         v.aspect = 2.0;
         v.zNear = 1.0;
         v.zFar = 500.0;
     }},
    {"UpdateAspectKeepsAngleNearFar", [](Camera& c) { c.UpdateAspect(0.4); },
     [](CameraValues& v) { v.aspect = 0.4; }},
    {"LookAt",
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
    fillBothStacks();
    const GlSnapshot before = snapshot();

    GetParam().change(camera);
    expectGlUnchanged(before);

    CameraValues expected = kDistinct;
    GetParam().expect(expected);
    expectCameraHolds(camera, expected);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraSetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, LookAtCopiesTheVectorsRatherThanKeepingThePointers) {
    Camera camera = makeCamera(kDistinct);
    double position[3] = {9.0, 8.0, 7.0};
    double aim[3] = {0.0, -1.0, 2.0};
    double up[3] = {1.0, 0.0, 0.0};
    camera.LookAt(position, aim, up);

    std::fill(position, position + 3, -1.0);
    std::fill(aim, aim + 3, -2.0);
    std::fill(up, up + 3, -3.0);

    EXPECT_EQ(toVector(camera.getMPosition()), (Vector3{9.0, 8.0, 7.0}));
    EXPECT_EQ(toVector(camera.getMPointDeVisee()), (Vector3{0.0, -1.0, 2.0}));
    EXPECT_EQ(toVector(camera.getMVecteurVertical()), (Vector3{1.0, 0.0, 0.0}));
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

struct DegenerateCase {
    const char* name;
    Vector3 position, aim, up;
};

void PrintTo(const DegenerateCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraDegenerateTest : public CameraTest,
                             public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(CameraDegenerateTest, IsHandedToGluLookAtUnchanged) {
    const DegenerateCase& c = GetParam();
    const CameraValues values = {30.0, 1.0, 1.0, 100.0, c.position, c.aim, c.up};
    const Camera camera = makeCamera(values);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    camera.ApplyCameraCoordinates();

    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(values));
    EXPECT_EQ(toVector(camera.getMPosition()), c.position);
    EXPECT_EQ(toVector(camera.getMPointDeVisee()), c.aim);
    EXPECT_EQ(toVector(camera.getMVecteurVertical()), c.up);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, CameraDegenerateTest,
    ::testing::Values(
        DegenerateCase{"AimAtTheEye", {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {0.0, 1.0, 0.0}},
        DegenerateCase{"UpAlongTheSight", {0.0, 0.0, -5400.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
        DegenerateCase{"UpAgainstTheSight", {0.0, 0.0, -5400.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, -7.0}},
        DegenerateCase{"ZeroUp", {3.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
