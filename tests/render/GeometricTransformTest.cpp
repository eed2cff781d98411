#include "render/GeometricTransform.h"

#include "GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace {

constexpr double kPi = 3.14159265358979323846;

Matrix4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// gluPerspective's matrix written out, with the angle read as degrees.
Matrix4 perspectiveByHand(double fovyDegrees, double aspect, double zNear, double zFar) {
    const double f = 1.0 / std::tan(fovyDegrees * kPi / 360.0);
    Matrix4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return m;
}

// Leaves something other than the identity in both stacks, so that a routine that
// multiplies instead of replacing, or touches the wrong stack, shows.
void fillBothStacks() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3.0, 5.0, -2.0, 7.0, 1.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(5.0, 6.0, 7.0);
    glScaled(2.0, 2.0, 2.0);
}

void drawQuadOverWholeView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2d(-1.0, -1.0);
    glVertex2d(1.0, -1.0);
    glVertex2d(1.0, 1.0);
    glVertex2d(-1.0, 1.0);
    glEnd();
}

class GeometricTransformTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestContext::resetState(); }
};

// ---------------------------------------------------------------- projection

struct PerspectiveCase {
    const char* name;
    double fovy, aspect, zNear, zFar;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PerspectiveCase& c, std::ostream* out) {
    *out << c.name;
}

class PerspectiveTest : public GeometricTransformTest,
                        public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(PerspectiveTest, ProjectionIsGluPerspectiveOfTheSameValues) {
    const PerspectiveCase& c = GetParam();
    const Matrix4 fromGlu = gluPerspectiveMatrix(c.fovy, c.aspect, c.zNear, c.zFar);
    fillBothStacks();
    const Matrix4 modelViewBefore = readMatrix(GL_MODELVIEW_MATRIX);

    GeometricTransform::ApplyPerspectiveProjection(c.fovy, c.aspect, c.zNear, c.zFar);

    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), fromGlu);
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX),
                     perspectiveByHand(c.fovy, c.aspect, c.zNear, c.zFar));
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), modelViewBefore);
}

INSTANTIATE_TEST_SUITE_P(
    GeometricTransform, PerspectiveTest,
    ::testing::Values(
        // The viewer's own angle: a radian value that must arrive as if it were degrees.
        PerspectiveCase{"ViewerStartValues", 0.8726646259971648, 1.0, 0.2, 100000.0},
        PerspectiveCase{"WideWindow", 0.8726646259971648, 1280.0 / 700.0, 0.2, 100000.0},
        PerspectiveCase{"FiftyDegrees", 50.0, 4.0 / 3.0, 1.0, 100.0},
        PerspectiveCase{"TallNarrow", 120.0, 0.25, 0.01, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometricTransformTest, AngleIsNotConvertedFromRadians) {
    GeometricTransform::ApplyPerspectiveProjection(0.8726646259971648, 1.0, 0.2, 100000.0);
    // cot(0.436 degrees) is about 131; had the angle been turned into 50 degrees,
    // this would be cot(25 degrees), about 2.14.
    EXPECT_NEAR(readMatrix(GL_PROJECTION_MATRIX)[5], 131.31, 0.01);
}

TEST_F(GeometricTransformTest, SecondProjectionReplacesTheFirst) {
    GeometricTransform::ApplyPerspectiveProjection(50.0, 2.0, 1.0, 100.0);
    GeometricTransform::ApplyPerspectiveProjection(30.0, 0.5, 0.5, 20.0);
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), gluPerspectiveMatrix(30.0, 0.5, 0.5, 20.0));
}

TEST_F(GeometricTransformTest, ClearProjectionFirstGivesTheSameProjection) {
    fillBothStacks();
    GeometricTransform::ApplyPerspectiveProjection(40.0, 1.5, 0.3, 300.0);
    const Matrix4 alone = readMatrix(GL_PROJECTION_MATRIX);

    fillBothStacks();
    GeometricTransform::ClearProjection();
    GeometricTransform::ApplyPerspectiveProjection(40.0, 1.5, 0.3, 300.0);

    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), alone);
}

TEST_F(GeometricTransformTest, ClearsLoadTheIdentityIntoTheirOwnStackOnly) {
    fillBothStacks();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    GeometricTransform::ClearProjection();
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), identity());
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), modelView);

    fillBothStacks();
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_PROJECTION);
    GeometricTransform::ClearModelView();
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), identity());
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), projection);
}

// ---------------------------------------------------------------- viewing transform

TEST_F(GeometricTransformTest, LookAtTwiceComposesBothViews) {
    const double eye1[3] = {0.0, 0.0, -5400.0};
    const double target1[3] = {0.0, 0.0, 0.0};
    const double up1[3] = {0.0, 1.0, 0.0};
    const double eye2[3] = {3.0, -4.0, 12.0};
    const double target2[3] = {1.0, 2.0, -3.0};
    const double up2[3] = {1.0, 0.0, 0.0};
    fillBothStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);

    GeometricTransform::LookAt(eye1, target1, up1);
    GeometricTransform::LookAt(eye2, target2, up2);

    const Matrix4 expected = multiply(multiply(before, gluLookAtMatrix(eye1, target1, up1)),
                                      gluLookAtMatrix(eye2, target2, up2));
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), expected);
}

TEST_F(GeometricTransformTest, LookAtMultipliesWhicheverMatrixIsSelected) {
    const double eye[3] = {10.0, 20.0, 30.0};
    const double target[3] = {-1.0, 0.5, 2.0};
    const double up[3] = {0.0, 0.0, 1.0};
    fillBothStacks();
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    glMatrixMode(GL_PROJECTION);

    GeometricTransform::LookAt(eye, target, up);

    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX),
                     multiply(projection, gluLookAtMatrix(eye, target, up)));
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), modelView);
}

// ---------------------------------------------------------------- matrix mode

struct ModeCase {
    const char* name;
    void (*operation)();
    GLenum modeAfter; // 0: the mode selected before the call stays
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

const double kEye[3] = {0.0, 0.0, 5.0};
const double kTarget[3] = {0.0, 0.0, 0.0};
const double kUp[3] = {0.0, 1.0, 0.0};

const ModeCase kModeCases[] = {
    {"Viewport", [] { GeometricTransform::Viewport(0, 0, 700, 700); }, 0},
    {"ApplyPerspectiveProjection",
     [] { GeometricTransform::ApplyPerspectiveProjection(50.0, 1.0, 1.0, 100.0); }, GL_PROJECTION},
    {"ClearModelView", [] { GeometricTransform::ClearModelView(); }, GL_MODELVIEW},
    {"ClearProjection", [] { GeometricTransform::ClearProjection(); }, GL_PROJECTION},
    {"LookAt", [] { GeometricTransform::LookAt(kEye, kTarget, kUp); }, 0},
    {"Translate", [] { GeometricTransform::Translate(1.0, 2.0, 3.0); }, 0},
    {"Rotate", [] { GeometricTransform::Rotate(30.0, 0.0, 0.0, 1.0); }, 0},
    {"Scale", [] { GeometricTransform::Scale(2.0, 2.0, 2.0); }, 0},
};

class MatrixModeTest : public GeometricTransformTest,
                       public ::testing::WithParamInterface<std::tuple<ModeCase, GLenum>> {};

TEST_P(MatrixModeTest, ModeAfterTheOperation) {
    const ModeCase& c = std::get<0>(GetParam());
    const GLenum modeBefore = std::get<1>(GetParam());
    glMatrixMode(modeBefore);

    c.operation();

    const GLenum expected = c.modeAfter != 0 ? c.modeAfter : modeBefore;
    EXPECT_EQ(static_cast<GLenum>(readInt(GL_MATRIX_MODE)), expected);

    // resetState leaves the texture stack alone; keep it clean for later tests.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
}

std::string modeName(GLenum mode) {
    switch (mode) {
    case GL_MODELVIEW:
        return "FromModelView";
    case GL_PROJECTION:
        return "FromProjection";
    default:
        return "FromTexture";
    }
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, MatrixModeTest,
                         ::testing::Combine(::testing::ValuesIn(kModeCases),
                                            ::testing::Values(GL_MODELVIEW, GL_PROJECTION,
                                                              GL_TEXTURE)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    modeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------- viewport

struct ViewportCase {
    const char* name;
    int x, y;
    unsigned int width, height;
};

void PrintTo(const ViewportCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewportTest : public GeometricTransformTest,
                     public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ViewportTest, ReachesGlUnchanged) {
    const ViewportCase& c = GetParam();
    GeometricTransform::Viewport(c.x, c.y, c.width, c.height);
    const std::array<int, 4> expected = {c.x, c.y, static_cast<int>(c.width),
                                         static_cast<int>(c.height)};
    EXPECT_EQ(readViewport(), expected);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, ViewportTest,
                         ::testing::Values(ViewportCase{"WholeWindow", 0, 0, 700, 700},
                                           ViewportCase{"Offset", 10, 20, 300, 200},
                                           ViewportCase{"NegativeOrigin", -50, -30, 100, 120},
                                           ViewportCase{"ZeroWidth", 0, 0, 0, 700},
                                           ViewportCase{"ZeroHeight", 0, 0, 700, 0},
                                           ViewportCase{"ZeroBoth", 5, 5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometricTransformTest, NothingIsDrawnIntoAZeroWidthViewport) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    GeometricTransform::Viewport(0, 0, 0, GlTestContext::kHeight);
    drawQuadOverWholeView();
    EXPECT_EQ(PixelImage::readBack().countDark(), 0);

    GeometricTransform::Viewport(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
    drawQuadOverWholeView();
    EXPECT_EQ(PixelImage::readBack().countDark(), GlTestContext::kWidth * GlTestContext::kHeight);
}

// ---------------------------------------------------------------- translate, rotate, scale

struct TransformCase {
    const char* name;
    void (*operation)();
    Matrix4 byHand; // column-major
};

void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

const double kHalfDegree = 0.5 * kPi / 180.0;

const TransformCase kTransformCases[] = {
    {"Translate",
     [] { GeometricTransform::Translate(1.5, -2.0, 3.25); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5, -2.0, 3.25, 1}},
    {"Scale",
     [] { GeometricTransform::Scale(2.0, -3.0, 0.5); },
     {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1}},
    {"RotateQuarterTurnAboutZ",
     [] { GeometricTransform::Rotate(90.0, 0.0, 0.0, 1.0); },
     {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    // A third of a turn about the diagonal cycles the axes; the axis need not be unit length.
    {"RotateAboutUnnormalisedDiagonal",
     [] { GeometricTransform::Rotate(120.0, 2.0, 2.0, 2.0); },
     {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    // Half a degree, not half a radian: the angle reaches glRotated as given.
    {"RotateHalfDegreeAboutX",
     [] { GeometricTransform::Rotate(0.5, 1.0, 0.0, 0.0); },
     {1, 0, 0, 0, 0, std::cos(kHalfDegree), std::sin(kHalfDegree), 0, 0, -std::sin(kHalfDegree),
      std::cos(kHalfDegree), 0, 0, 0, 0, 1}},
};

class TransformTest : public GeometricTransformTest,
                      public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, MultipliesTheCurrentMatrix) {
    fillBothStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    GetParam().operation();

    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), multiply(before, GetParam().byHand));
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), projection);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, TransformTest, ::testing::ValuesIn(kTransformCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
