#include "render/GeometricTransform.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>

namespace {

using ViewerFacts::kFar;
using ViewerFacts::kNear;
using ViewerFacts::kOpeningAngle;

constexpr double kPi = 3.14159265358979323846;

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

struct PerspectiveCase : NamedCase {
    double fovy, aspect, zNear, zFar;
};

const PerspectiveCase kPerspectiveCases[] = {
    // The viewer's own angle: a radian value that must arrive as if it were degrees.
    {{"ViewerStartValues"}, kOpeningAngle, 1.0, kNear, kFar},
    {{"WideWindow"}, kOpeningAngle, 1280.0 / 700.0, kNear, kFar},
    {{"FiftyDegrees"}, 50.0, 4.0 / 3.0, 1.0, 100.0},
    {{"TallNarrow"}, 120.0, 0.25, 0.01, 10.0},
};

class PerspectiveTest : public GeometricTransformTest,
                        public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(PerspectiveTest, ProjectionIsGluPerspectiveOfTheSameValues) {
    const PerspectiveCase& c = GetParam();
    const Matrix4 fromGlu = gluPerspectiveMatrix(c.fovy, c.aspect, c.zNear, c.zFar);
    fillBothMatrixStacks();
    const Matrix4 modelViewBefore = readMatrix(GL_MODELVIEW_MATRIX);

    GeometricTransform::ApplyPerspectiveProjection(c.fovy, c.aspect, c.zNear, c.zFar);

    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), fromGlu);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), modelViewBefore);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, PerspectiveTest,
                         ::testing::ValuesIn(kPerspectiveCases), CaseName());

// Platform check. The viewer hands its opening angle, 50 degrees in radians, to
// gluPerspective unconverted and relies on GLU reading it in degrees, so that
// the start camera sees 0.87 degrees, some 41 units each side of the aim at
// 5400 units: what frames its scenes. This checks that gluPerspective builds
// its documented matrix, f = cot(fovy / 2) with fovy in degrees.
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

class PlatformGluPerspective : public GeometricTransformTest,
                               public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(PlatformGluPerspective, IsTheDocumentedMatrixWithTheAngleInDegrees) {
    const PerspectiveCase& c = GetParam();
    EXPECT_NEAR_VALUE(gluPerspectiveMatrix(c.fovy, c.aspect, c.zNear, c.zFar),
                      perspectiveByHand(c.fovy, c.aspect, c.zNear, c.zFar));
}

INSTANTIATE_TEST_SUITE_P(Glu, PlatformGluPerspective, ::testing::ValuesIn(kPerspectiveCases),
                         CaseName());

TEST_F(GeometricTransformTest, AngleIsNotConvertedFromRadians) {
    GeometricTransform::ApplyPerspectiveProjection(kOpeningAngle, 1.0, kNear, kFar);

    // Worked by hand from the start values. The angle read as degrees gives
    // f = cot(0.43633231299858 degrees) = 1 / 0.0076155827 = 131.3097155;
    // had it been turned into 50 degrees, f would be cot(25 degrees) = 2.1445.
    // (far + near) / (near - far) = 100000.2 / -99999.8 = -1.000004000008 and
    // 2 far near / (near - far) = 40000 / -99999.8 = -0.4000008000016.
    const Matrix4 byHand = {{
        131.3097155121569, 0.0, 0.0, 0.0, // column 0
        0.0, 131.3097155121569, 0.0, 0.0, // column 1
        0.0, 0.0, -1.000004000008, -1.0,  // column 2
        0.0, 0.0, -0.4000008000016, 0.0,  // column 3
    }};
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), byHand);
}

TEST_F(GeometricTransformTest, SecondProjectionReplacesTheFirst) {
    GeometricTransform::ApplyPerspectiveProjection(50.0, 2.0, 1.0, 100.0);
    GeometricTransform::ApplyPerspectiveProjection(30.0, 0.5, 0.5, 20.0);
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), gluPerspectiveMatrix(30.0, 0.5, 0.5, 20.0));
}

TEST_F(GeometricTransformTest, ClearProjectionFirstGivesTheSameProjection) {
    fillBothMatrixStacks();
    GeometricTransform::ApplyPerspectiveProjection(40.0, 1.5, 0.3, 300.0);
    const Matrix4 alone = readMatrix(GL_PROJECTION_MATRIX);

    fillBothMatrixStacks();
    GeometricTransform::ClearProjection();
    GeometricTransform::ApplyPerspectiveProjection(40.0, 1.5, 0.3, 300.0);

    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), alone);
}

TEST_F(GeometricTransformTest, ClearsLoadTheIdentityIntoTheirOwnStackOnly) {
    fillBothMatrixStacks();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    GeometricTransform::ClearProjection();
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), kIdentity);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), modelView);

    fillBothMatrixStacks();
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_PROJECTION);
    GeometricTransform::ClearModelView();
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), kIdentity);
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), projection);
}

// ---------------------------------------------------------------- viewing transform

TEST_F(GeometricTransformTest, LookAtTwiceComposesBothViews) {
    const Vec3 eye2 = {3.0, -4.0, 12.0};
    const Vec3 target2 = {1.0, 2.0, -3.0};
    const Vec3 up2 = {1.0, 0.0, 0.0};
    fillBothMatrixStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);

    GeometricTransform::LookAt(ViewerFacts::kEye.data(), ViewerFacts::kAim.data(),
                               ViewerFacts::kUp.data());
    GeometricTransform::LookAt(eye2.data(), target2.data(), up2.data());

    const Matrix4 startView = gluLookAtMatrix(ViewerFacts::kEye.data(), ViewerFacts::kAim.data(),
                                              ViewerFacts::kUp.data());
    const Matrix4 secondView = gluLookAtMatrix(eye2.data(), target2.data(), up2.data());
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX),
                      multiply(multiply(before, startView), secondView));
}

TEST_F(GeometricTransformTest, LookAtMultipliesWhicheverMatrixIsSelected) {
    const Vec3 eye = {10.0, 20.0, 30.0};
    const Vec3 target = {-1.0, 0.5, 2.0};
    const Vec3 up = {0.0, 0.0, 1.0};
    fillBothMatrixStacks();
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    glMatrixMode(GL_PROJECTION);

    GeometricTransform::LookAt(eye.data(), target.data(), up.data());

    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX),
                      multiply(projection, gluLookAtMatrix(eye.data(), target.data(), up.data())));
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), modelView);
}

// ---------------------------------------------------------------- matrix mode

struct ModeCase : NamedCase {
    void (*operation)();
    GLenum modeAfter; // 0: the mode selected before the call stays
};

const Vec3 kLookAtEye = {0.0, 0.0, 5.0};
const Vec3 kLookAtTarget = {0.0, 0.0, 0.0};
const Vec3 kLookAtUp = {0.0, 1.0, 0.0};

const ModeCase kModeCases[] = {
    {{"Viewport"}, [] { GeometricTransform::Viewport(0, 0, 700, 700); }, 0},
    {{"ApplyPerspectiveProjection"},
     [] { GeometricTransform::ApplyPerspectiveProjection(50.0, 1.0, 1.0, 100.0); },
     GL_PROJECTION},
    {{"ClearModelView"}, [] { GeometricTransform::ClearModelView(); }, GL_MODELVIEW},
    {{"ClearProjection"}, [] { GeometricTransform::ClearProjection(); }, GL_PROJECTION},
    {{"LookAt"},
     [] { GeometricTransform::LookAt(kLookAtEye.data(), kLookAtTarget.data(), kLookAtUp.data()); },
     0},
    {{"Translate"}, [] { GeometricTransform::Translate(1.0, 2.0, 3.0); }, 0},
    {{"Rotate"}, [] { GeometricTransform::Rotate(30.0, 0.0, 0.0, 1.0); }, 0},
    {{"Scale"}, [] { GeometricTransform::Scale(2.0, 2.0, 2.0); }, 0},
};

struct ModeBefore : NamedCase {
    GLenum mode;
};

const ModeBefore kModesBefore[] = {
    {{"FromModelView"}, GL_MODELVIEW},
    {{"FromProjection"}, GL_PROJECTION},
    {{"FromTexture"}, GL_TEXTURE},
};

class MatrixModeTest : public GeometricTransformTest,
                       public ::testing::WithParamInterface<std::tuple<ModeCase, ModeBefore>> {};

TEST_P(MatrixModeTest, ModeAfterTheOperation) {
    const ModeCase& c = std::get<0>(GetParam());
    const GLenum modeBefore = std::get<1>(GetParam()).mode;
    glMatrixMode(modeBefore);

    c.operation();

    const GLenum expected = c.modeAfter != 0 ? c.modeAfter : modeBefore;
    EXPECT_EQ(static_cast<GLenum>(readInt(GL_MATRIX_MODE)), expected);

    // resetState leaves the texture stack alone; keep it clean for later tests.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
}

// Each sub-test is named by its operation and then by the mode it starts from.
INSTANTIATE_TEST_SUITE_P(GeometricTransform, MatrixModeTest,
                         ::testing::Combine(::testing::ValuesIn(kModeCases),
                                            ::testing::ValuesIn(kModesBefore)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------- viewport

struct ViewportCase : NamedCase {
    int x, y;
    unsigned int width, height;
};

const ViewportCase kViewportCases[] = {
    {{"WholeWindow"}, 0, 0, 700, 700}, // what the viewer sets
    {{"Offset"}, 10, 20, 300, 200},
    {{"NegativeOrigin"}, -50, -30, 100, 120},
    // A window shrunk to nothing in one direction or both.
    {{"ZeroWidth"}, 0, 0, 0, 700},
    {{"ZeroHeight"}, 0, 0, 700, 0},
    {{"ZeroBoth"}, 5, 5, 0, 0},
};

class ViewportTest : public GeometricTransformTest,
                     public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ViewportTest, ReachesGlUnchanged) {
    const ViewportCase& c = GetParam();
    GeometricTransform::Viewport(c.x, c.y, c.width, c.height);
    const std::array<int, 4> expected = {c.x, c.y, static_cast<int>(c.width),
                                         static_cast<int>(c.height)};
    EXPECT_EQ(readViewport(), expected);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, ViewportTest, ::testing::ValuesIn(kViewportCases),
                         CaseName());

// Platform check. The viewer passes a window's size to glViewport as it is
// (ViewportTest above), a zero width or height included, and relies on GL then
// drawing nothing, rather than failing or drawing over the window.
class PlatformGlViewport : public GeometricTransformTest {};

TEST_F(PlatformGlViewport, NothingIsDrawnIntoAZeroWidthViewport) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glViewport(0, 0, 0, GlTestContext::kHeight);
    drawQuadOverWholeView();
    EXPECT_EQ(readBackBuffer().countDark(), 0);

    // The same quad in the whole window covers it: the draw itself works.
    glViewport(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
    drawQuadOverWholeView();
    EXPECT_EQ(readBackBuffer().countDark(), GlTestContext::kWidth * GlTestContext::kHeight);
}

// ---------------------------------------------------------------- translate, rotate, scale

struct TransformCase : NamedCase {
    void (*operation)();
    Matrix4 byHand; // column-major
};

const TransformCase kTransformCases[] = {
    {{"Translate"},
     [] { GeometricTransform::Translate(1.5, -2.0, 3.25); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5, -2.0, 3.25, 1}},
    {{"Scale"},
     [] { GeometricTransform::Scale(2.0, -3.0, 0.5); },
     {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1}},
    {{"RotateQuarterTurnAboutZ"},
     [] { GeometricTransform::Rotate(90.0, 0.0, 0.0, 1.0); },
     {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    // A third of a turn about the diagonal cycles the axes; the axis need not be unit length.
    {{"RotateAboutUnnormalisedDiagonal"},
     [] { GeometricTransform::Rotate(120.0, 2.0, 2.0, 2.0); },
     {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    // Half a degree, not half a radian: the angle reaches glRotated as given.
    // cos 0.5 degrees = 0.9999619230641713, sin 0.5 degrees = 0.008726535498373935;
    // half a radian would give 0.8776 and 0.4794.
    {{"RotateHalfDegreeAboutX"},
     [] { GeometricTransform::Rotate(0.5, 1.0, 0.0, 0.0); },
     {{
         1, 0, 0, 0,                                      // column 0
         0, 0.9999619230641713, 0.008726535498373935, 0,  // column 1
         0, -0.008726535498373935, 0.9999619230641713, 0, // column 2
         0, 0, 0, 1,                                      // column 3
     }}},
};

class TransformTest : public GeometricTransformTest,
                      public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, MultipliesTheCurrentMatrix) {
    fillBothMatrixStacks();
    const Matrix4 before = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    GetParam().operation();

    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), multiply(before, GetParam().byHand));
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), projection);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, TransformTest, ::testing::ValuesIn(kTransformCases),
                         CaseName());

} // namespace
