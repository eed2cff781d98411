// The viewer's GL wrapper in a real Mesa context: each projection, viewing
// transform, viewport and matrix operation loads into GL the matrix or state
// worked out here by hand, on the stack it must, with the matrix mode it must
// leave; and the platform checks that GLU and GL behave as the viewer relies on.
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

// What gluPerspective loads, column-major, from its four terms.
constexpr Matrix4 perspective(double scaleX, double scaleY, double depth, double offset) {
    return {scaleX, 0.0, 0.0,   0.0,  0.0, scaleY, 0.0,    0.0,
            0.0,    0.0, depth, -1.0, 0.0, 0.0,    offset, 0.0};
}

struct PerspectiveCase : NamedCase {
    double fovy, aspect, zNear, zFar;
    Matrix4 byHand; // documentedPerspective's formulas, worked out
};

// f = cot(fovy / 2 degrees); the terms are f / aspect, f,
// (far + near) / (near - far) and 2 far near / (near - far).
const PerspectiveCase kPerspectiveCases[] = {
    // The viewer's own angle: a radian value that must arrive as if it were degrees.
    {{"ViewerStartValues"}, kOpeningAngle, 1.0, kNear, kFar, ViewerFacts::kStartProjection},
    // f as at the start, 131.3097155121569, over 1280 / 700.
    {{"WideWindow"},
     kOpeningAngle,
     1280.0 / 700.0,
     kNear,
     kFar,
     perspective(71.81000067071082, 131.3097155121569, -1.000004000008, -0.4000008000016)},
    // cot 25 degrees = 2.1445069205095586; 101 / -99 and 200 / -99.
    {{"FiftyDegrees"},
     50.0,
     4.0 / 3.0,
     1.0,
     100.0,
     perspective(1.608380190382169, 2.1445069205095586, -1.02020202020202, -2.0202020202020203)},
    // cot 60 degrees = 1 / sqrt 3 = 0.577350269189626; 10.01 / -9.99 and 0.2 / -9.99.
    {{"TallNarrow"},
     120.0,
     0.25,
     0.01,
     10.0,
     perspective(2.309401076758504, 0.577350269189626, -1.002002002002002, -0.02002002002002002)},
};

class PerspectiveTest : public GeometricTransformTest,
                        public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(PerspectiveTest, ProjectionIsTheMatrixOfTheValuesWithTheAngleInDegrees) {
    const PerspectiveCase& c = GetParam();
    fillBothMatrixStacks();
    const Matrix4 modelViewBefore = readMatrix(GL_MODELVIEW_MATRIX);

    GeometricTransform::ApplyPerspectiveProjection(c.fovy, c.aspect, c.zNear, c.zFar);

    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), c.byHand);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), modelViewBefore);
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, PerspectiveTest,
                         ::testing::ValuesIn(kPerspectiveCases), CaseName());

// Platform check: the viewer hands its opening angle, 50 degrees in radians,
// to gluPerspective unconverted and relies on GLU reading it in degrees, so
// that the start camera sees 0.87 degrees, some 41 units each side of the aim
// at 5400 units: what frames its scenes. The tests of the viewer's matrices
// also rely on GLU building the documented matrices (documentedPerspective,
// documentedLookAt). This checks that it does.
class PlatformGluPerspective : public GeometricTransformTest,
                               public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(PlatformGluPerspective, IsTheDocumentedMatrixWithTheAngleInDegrees) {
    const PerspectiveCase& c = GetParam();
    const Matrix4 fromGlu = gluPerspectiveMatrix(c.fovy, c.aspect, c.zNear, c.zFar);
    EXPECT_NEAR_VALUE(fromGlu, c.byHand);
    EXPECT_NEAR_VALUE(fromGlu, documentedPerspective(c.fovy, c.aspect, c.zNear, c.zFar));
}

INSTANTIATE_TEST_SUITE_P(Glu, PlatformGluPerspective, ::testing::ValuesIn(kPerspectiveCases),
                         CaseName());

struct LookAtCase : NamedCase {
    Vec3 eye, target, up;
    Matrix4 byHand;
};

const LookAtCase kLookAtCases[] = {
    // From (0, 0, -5400) towards the origin: f = +z, s = f x y = -x, u = y;
    // rows (-1, 0, 0), (0, 1, 0), (0, 0, -1), and -f . eye = -5400.
    {{"ViewerStart"},
     ViewerFacts::kEye,
     ViewerFacts::kAim,
     ViewerFacts::kUp,
     {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5400, 1}},
    // From (3, 4, 0) towards (3, 4, -10) with up +x: f = -z, s = -z x x = -y,
    // u = -y x -z = x; rows (0, -1, 0), (1, 0, 0), (0, 0, 1); the translation
    // is -(s . eye, u . eye, -f . eye) = (4, -3, 0).
    {{"SidewaysUp"},
     {3.0, 4.0, 0.0},
     {3.0, 4.0, -10.0},
     {1.0, 0.0, 0.0},
     {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, -3, 0, 1}},
    // An up that leans towards the line of sight counts only across it.
    {{"LeaningUp"},
     {0.0, 0.0, 5.0},
     {0.0, 0.0, 0.0},
     {0.0, 2.0, -7.0},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
};

class PlatformGluLookAt : public GeometricTransformTest,
                          public ::testing::WithParamInterface<LookAtCase> {};

TEST_P(PlatformGluLookAt, IsTheDocumentedMatrix) {
    const LookAtCase& c = GetParam();
    const Matrix4 fromGlu = gluLookAtMatrix(c.eye.data(), c.target.data(), c.up.data());
    EXPECT_NEAR_VALUE(fromGlu, c.byHand);
    EXPECT_NEAR_VALUE(fromGlu, documentedLookAt(c.eye, c.target, c.up));
}

INSTANTIATE_TEST_SUITE_P(Glu, PlatformGluLookAt, ::testing::ValuesIn(kLookAtCases), CaseName());

TEST_F(GeometricTransformTest, AngleIsNotConvertedFromRadians) {
    GeometricTransform::ApplyPerspectiveProjection(kOpeningAngle, 1.0, kNear, kFar);
    // Converted to 50 degrees, f would be cot(25 degrees) = 2.1445, not 131.31.
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), ViewerFacts::kStartProjection);
}

TEST_F(GeometricTransformTest, SecondProjectionReplacesTheFirst) {
    GeometricTransform::ApplyPerspectiveProjection(50.0, 2.0, 1.0, 100.0);
    GeometricTransform::ApplyPerspectiveProjection(30.0, 0.5, 0.5, 20.0);
    // cot 15 degrees = 3.7320508075688776; 20.5 / -19.5 and 20 / -19.5.
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX),
                      perspective(7.464101615137755, 3.7320508075688776, -1.0512820512820513,
                                  -1.0256410256410255));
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

    const Matrix4 startView =
        documentedLookAt(ViewerFacts::kEye, ViewerFacts::kAim, ViewerFacts::kUp);
    const Matrix4 secondView = documentedLookAt(eye2, target2, up2);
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
                      multiply(projection, documentedLookAt(eye, target, up)));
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
    // What a quad over the whole clip volume then covers, in image pixels
    // (rows from the top of the 700 x 700 window), right and bottom exclusive;
    // empty when nothing may be drawn.
    Image::Region covered;
    std::array<int, 4> stored; // GL_VIEWPORT
};

// GL maps the clip volume onto x .. x + width and y .. y + height counted from
// the window's bottom; a row y counted from the bottom is image row 700 - y.
const ViewportCase kViewportCases[] = {
    {{"WholeWindow"}, 0, 0, 700, 700, {0, 0, 700, 700}, {0, 0, 700, 700}}, // what the viewer sets
    // Columns 10 to 310, rows 20 to 220 from the bottom: image rows 480 to 680.
    {{"Offset"}, 10, 20, 300, 200, {10, 480, 310, 680}, {10, 20, 300, 200}},
    // Columns -50 to 50 and rows -30 to 90 from the bottom, cut at the window's
    // edges: columns 0 to 50, image rows 610 to 700.
    {{"NegativeOrigin"}, -50, -30, 100, 120, {0, 610, 50, 700}, {-50, -30, 100, 120}},
    // A window shrunk to nothing in one direction or both.
    {{"ZeroWidth"}, 0, 0, 0, 700, {0, 0, 0, 0}, {0, 0, 0, 700}},
    {{"ZeroHeight"}, 0, 0, 700, 0, {0, 0, 0, 0}, {0, 0, 700, 0}},
    {{"ZeroBoth"}, 5, 5, 0, 0, {0, 0, 0, 0}, {5, 5, 0, 0}},
};

class ViewportTest : public GeometricTransformTest,
                     public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ViewportTest, DrawsIntoThatPartOfTheWindowOnly) {
    const ViewportCase& c = GetParam();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    GeometricTransform::Viewport(c.x, c.y, c.width, c.height);
    EXPECT_EQ(readViewport(), c.stored);
    drawQuadOverWholeView();

    const Image image = readBackBuffer();
    const Image::Region& r = c.covered;
    const int area = (r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_EQ(image.countDark(), area) << "dark pixels";
    if (area > 0) {
        const Image::Region bounds = image.darkShape(image.whole()).bounds;
        EXPECT_EQ(bounds.x0, r.x0) << "left edge";
        EXPECT_EQ(bounds.y0, r.y0) << "top edge";
        EXPECT_EQ(bounds.x1, r.x1) << "right edge";
        EXPECT_EQ(bounds.y1, r.y1) << "bottom edge";
    }
}

INSTANTIATE_TEST_SUITE_P(GeometricTransform, ViewportTest, ::testing::ValuesIn(kViewportCases),
                         CaseName());

// Platform check: the viewer passes a window's size to glViewport as it is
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
     // One column to a line, which clang-format's releases each lay out
     // their own way.
     // clang-format off
     {{
         1, 0, 0, 0,                                      // column 0
         0, 0.9999619230641713, 0.008726535498373935, 0,  // column 1
         0, -0.008726535498373935, 0.9999619230641713, 0, // column 2
         0, 0, 0, 1,                                      // column 3
     }}},
    // clang-format on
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
