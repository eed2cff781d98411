#include "ConsoleCapture.h"
#include "FakeClock.h"
#include "GlTestContext.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"

#include "lighting/PointLightSource.h"
#include "loading/WrapperAssimp.h"
#include "scene/FramesData.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <SDL.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using Vec4f = std::array<float, 4>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kOpeningAngle = 0.8726646259971648;
constexpr double kZNear = 0.2;
constexpr double kZFar = 100000.0;
// Far enough ahead of any seconds count this process can reach that every
// update in a test reports.
constexpr Uint32 kTicksFarAhead = 4000000000u;

Vec3 toVec3(const double* v) {
    return {v[0], v[1], v[2]};
}

void expectFinite(const Matrix4& m) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(m[i])) << "matrix entry " << i << " is " << m[i];
    }
}

void expectFloat4Near(const Vec4f& actual, const Vec4f& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
    }
}

Matrix4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4 viewerPerspective(double aspect) {
    return gluPerspectiveMatrix(kOpeningAngle, aspect, kZNear, kZFar);
}

Matrix4 lookAtOf(const Camera& camera) {
    return gluLookAtMatrix(camera.getMPosition(), camera.getMPointDeVisee(),
                           camera.getMVecteurVertical());
}

// Values GL holds before the first frame that none of the viewer's own values
// match, so a frame that forgets to load one shows.
void loadSentinelLightAndMaterial() {
    const float light[4] = {0.05f, 0.1f, 0.15f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light);
    const float colour[4] = {0.5f, 0.4f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colour);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 3.0f);
}

class ModeleTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestContext::resetState();
        FakeClock::setTicks(0);
    }
    void TearDown() override { FakeClock::setTicks(0); }
};

TEST_F(ModeleTest, StartsWithTheViewerCameraSceneAndLight) {
    EXPECT_EQ(zCam, -600.0);
    const Modele modele(700, 700);
    const Camera& camera = modele.getCamera();
    EXPECT_EQ(toVec3(camera.getMPosition()), (Vec3{0.0, 0.0, -5400.0}));
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), (Vec3{0.0, 0.0, 0.0}));
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), (Vec3{0.0, 1.0, 0.0}));
    EXPECT_EQ(camera.getMAngleOuvertureY(), kOpeningAngle);
    EXPECT_EQ(modele.getMAngleRotation(), 0.0);
    EXPECT_EQ(modele.getSelection(), Modele::kSolarSystem);
    EXPECT_EQ(modele.getLargeurFenetre(), 700u);
    EXPECT_EQ(modele.getHauteurFenetre(), 700u);

    const auto& cameraLights = modele.getLightSources().GetSourcesByRepere(1, false);
    ASSERT_EQ(cameraLights.size(), 1u);
    EXPECT_EQ(cameraLights[0].getLightId(), GL_LIGHT0);
    EXPECT_TRUE(modele.getLightSources().GetSourcesByRepere(0, false).empty());
}

TEST_F(ModeleTest, FirstFrameLoadsItsProjectionViewLightAndMaterialIntoGl) {
    Modele modele(700, 700);
    loadSentinelLightAndMaterial();
    modele.Update();

    EXPECT_EQ(readViewport(), (std::array<int, 4>{0, 0, 700, 700}));
    // The angle reaches gluPerspective unconverted, with aspect 700 / 700.
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(1.0));
    const Vec3 eye{0.0, 0.0, -5400.0}, aim{0.0, 0.0, 0.0}, up{0.0, 1.0, 0.0};
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX),
                     gluLookAtMatrix(eye.data(), aim.data(), up.data()));

    expectFloat4Near(readLight(GL_LIGHT0, GL_POSITION), {0.0f, 0.0f, 10.0f, 1.0f});
    expectFloat4Near(readLight(GL_LIGHT0, GL_DIFFUSE), {0.6f, 0.6f, 0.6f, 1.0f});
    expectFloat4Near(readLight(GL_LIGHT0, GL_SPECULAR), {0.6f, 0.6f, 0.6f, 1.0f});
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    for (GLenum face : {GL_FRONT, GL_BACK}) {
        SCOPED_TRACE(face == GL_FRONT ? "front" : "back");
        expectFloat4Near(readMaterial(face, GL_AMBIENT), {0.2f, 0.2f, 0.2f, 1.0f});
        expectFloat4Near(readMaterial(face, GL_DIFFUSE), {1.0f, 1.0f, 1.0f, 1.0f});
        expectFloat4Near(readMaterial(face, GL_SPECULAR), {1.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_FLOAT_EQ(readMaterial(face, GL_SHININESS)[0], 110.0f);
    }
}

TEST_F(ModeleTest, EachUpdateAdvancesTheAnimationByTheStepInDouble) {
    Modele modele(700, 700);
    modele.Update();
    EXPECT_EQ(modele.getMAngleRotation(), 0.3);
    modele.Update();
    modele.Update();
    // 0.3 + 0.3 + 0.3 in double, not 0.9.
    EXPECT_EQ(modele.getMAngleRotation(), 0.8999999999999999);
    EXPECT_NE(modele.getMAngleRotation(), 0.9);
}

struct RotateCase {
    const char* name;
    double angle;
    double x;
    double z;
    double tolerance;
};

void PrintTo(const RotateCase& c, std::ostream* os) {
    *os << c.name;
}

class RotateViewTest : public ModeleTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateViewTest, PutsTheEyeOnItsCircleAboutTheVerticalAxis) {
    const RotateCase& c = GetParam();
    Modele modele(700, 700);
    Camera& camera = modele.getCamera();
    camera.SetpositionY(123.0);
    camera.SetpointDeViseX(7.0);

    modele.rotateView(c.angle);

    const Vec3 eye = toVec3(camera.getMPosition());
    EXPECT_NEAR(eye[0], c.x, c.tolerance);
    EXPECT_NEAR(eye[2], c.z, c.tolerance);
    EXPECT_EQ(eye[1], 123.0);
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), 5400.0, 1e-9);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), (Vec3{7.0, 0.0, 0.0}));
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), (Vec3{0.0, 1.0, 0.0}));
}

INSTANTIATE_TEST_SUITE_P(
    Angles, RotateViewTest,
    ::testing::Values(RotateCase{"Zero", 0.0, 0.0, 5400.0, 0.0},
                      RotateCase{"QuarterTurn", kPi / 2, -5400.0, 3.3065463576978537e-13, 1e-20},
                      RotateCase{"HalfTurn", kPi, 0.0, -5400.0, 1e-12},
                      RotateCase{"BackQuarterTurn", -kPi / 2, 5400.0, 0.0, 1e-12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeleTest, RotateViewAtZeroGivesANegativeZeroX) {
    Modele modele(700, 700);
    modele.rotateView(0.0);
    const double x = modele.getCamera().getMPosition()[0];
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(std::signbit(x)) << "sin(0) times -5400 is -0.0";
    EXPECT_EQ(modele.getCamera().getMPosition()[2], 5400.0);
}

TEST_F(ModeleTest, RotateViewMultipliesTheViewOntoTheCurrentMatrixAtOnce) {
    Modele modele(700, 700);
    modele.Update();
    const Matrix4 lastFrame = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    modele.rotateView(kPi / 2);

    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX),
                     multiply(lastFrame, lookAtOf(modele.getCamera())));
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);

    SCOPED_TRACE("the next frame starts again from the identity");
    modele.Update();
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(modele.getCamera()));
}

TEST_F(ModeleTest, MouseMotionMovesTheAimPointInXAndZWithoutTouchingGl) {
    Modele modele(700, 700);
    modele.Update();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    modele.UpdateMouseMotion(3, -2);

    EXPECT_EQ(toVec3(modele.getCamera().getMPointDeVisee()), (Vec3{3.0, 0.0, -2.0}));
    EXPECT_EQ(toVec3(modele.getCamera().getMPosition()), (Vec3{0.0, 0.0, -5400.0}));
    EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);

    modele.UpdateMouseMotion(-10, 5);
    EXPECT_EQ(toVec3(modele.getCamera().getMPointDeVisee()), (Vec3{-7.0, 0.0, 3.0}));
}

TEST_F(ModeleTest, ResizeIsAppliedByTheNextFrameOnly) {
    Modele modele(700, 700);
    modele.Update();
    const Matrix4 squareProjection = readMatrix(GL_PROJECTION_MATRIX);

    modele.Redimensionnement(800, 600);
    EXPECT_EQ(modele.getLargeurFenetre(), 800u);
    EXPECT_EQ(modele.getHauteurFenetre(), 600u);
    EXPECT_EQ(readViewport(), (std::array<int, 4>{0, 0, 700, 700})) << "no GL call on resize";
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), squareProjection);

    modele.Update();
    EXPECT_EQ(readViewport(), (std::array<int, 4>{0, 0, 800, 600}));
    expectMatrixNear(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(1.3333333333333333));

    SCOPED_TRACE("a frame without a resize leaves viewport and projection alone");
    glViewport(1, 2, 3, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    modele.Update();
    EXPECT_EQ(readViewport(), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), identity());
}

// Aspect ratio of a perspective matrix: its y scale over its x scale.
double aspectOf(const Matrix4& projection) {
    return projection[5] / projection[0];
}

struct ZeroHeightCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::array<std::uint32_t, 2>> resizes;
    double keptAspect;
};

void PrintTo(const ZeroHeightCase& c, std::ostream* os) {
    *os << c.name;
}

class ZeroHeightTest : public ModeleTest, public ::testing::WithParamInterface<ZeroHeightCase> {};

TEST_P(ZeroHeightTest, KeepsTheLastValidAspectRatioInTheProjection) {
    const ZeroHeightCase& c = GetParam();
    Modele modele(c.width, c.height);
    std::array<std::uint32_t, 2> size{c.width, c.height};
    for (const auto& resize : c.resizes) {
        modele.Update();
        modele.Redimensionnement(resize[0], resize[1]);
        size = resize;
    }
    modele.Update();

    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    expectFinite(projection);
    expectMatrixNear(projection, viewerPerspective(c.keptAspect));
    EXPECT_NEAR(aspectOf(projection), c.keptAspect, 1e-6);
    EXPECT_EQ(readViewport(),
              (std::array<int, 4>{0, 0, static_cast<int>(size[0]), static_cast<int>(size[1])}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ZeroHeightTest,
    ::testing::Values(
        ZeroHeightCase{"BuiltWithHeightZero", 700, 0, {}, 1.0},
        ZeroHeightCase{"BuiltZeroByZero", 0, 0, {}, 1.0},
        ZeroHeightCase{"ResizedToHeightZero", 700, 700, {{800, 0}}, 1.0},
        ZeroHeightCase{
            "ResizedWideThenToHeightZero", 700, 700, {{800, 600}, {640, 0}}, 800.0 / 600.0},
        ZeroHeightCase{"BuiltWithHeightZeroThenResized", 700, 0, {{500, 250}}, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

TEST_F(ModeleTest, AnUpdateWithoutAReportWritesNothingToStandardError) {
    Modele modele(700, 700);
    const ConsoleCapture standardError(2);
    modele.Update();
    EXPECT_EQ(standardError.text(), "");
}

// GL hands each error it raises to the debug callback at once. A viewport width
// past GLsizei's range makes the frame's first GL call fail, so the callback sees
// what standard error held at the moment the frame began.
struct FrameStartProbe {
    const ConsoleCapture* standardError = nullptr;
    int errors = 0;
    std::string standardErrorAtFirstError;
};

void GLAPIENTRY onGlDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar*,
                                 const void* user) {
    auto* probe = static_cast<FrameStartProbe*>(const_cast<void*>(user));
    if (type == GL_DEBUG_TYPE_ERROR && probe->errors++ == 0) {
        probe->standardErrorAtFirstError = probe->standardError->text();
    }
}

class GlDebugCallback {
public:
    explicit GlDebugCallback(FrameStartProbe& probe) {
        mSetCallback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(
            SDL_GL_GetProcAddress("glDebugMessageCallback"));
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        mSetCallback(onGlDebugMessage, &probe);
    }
    ~GlDebugCallback() {
        mSetCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

private:
    PFNGLDEBUGMESSAGECALLBACKPROC mSetCallback = nullptr;
};

TEST_F(ModeleTest, AReportingUpdateWritesOneLineToStandardErrorBeforeTheFrame) {
    Modele modele(700, 700);
    modele.Redimensionnement(0x80000000u, 600);
    FakeClock::setTicks(kTicksFarAhead);

    const ConsoleCapture standardError(2);
    FrameStartProbe probe;
    probe.standardError = &standardError;
    {
        const GlDebugCallback callback(probe);
        modele.Update();
    }

    const std::string expected = std::string(FramesData::getDescriptionFPS()) + "\n";
    EXPECT_EQ(standardError.text(), expected);
    EXPECT_EQ(linesOf(standardError.text()).size(), 1u);
    ASSERT_GE(probe.errors, 1) << "the rejected viewport should have reached the callback";
    EXPECT_EQ(probe.standardErrorAtFirstError, expected) << "the report precedes the frame";
}

TEST_F(ModeleTest, ConstructionRewritesTheFrameRateText) {
    {
        Modele first(700, 700);
        FakeClock::setTicks(kTicksFarAhead);
        const ConsoleCapture standardError(2);
        first.Update();
        ASSERT_NE(std::string(FramesData::getDescriptionFPS()), "00 Frames en 00s, FPS: --");
    }
    const Modele second(700, 700);
    EXPECT_STREQ(FramesData::getDescriptionFPS(), "00 Frames en 00s, FPS: --");
}

// Construction reads the sculpture through a path relative to the working
// directory; these tests run it from a scratch directory of their own.
class ModelFileTest : public ModeleTest {
protected:
    void SetUp() override {
        ModeleTest::SetUp();
        mSavedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(mScratch.path());
    }
    void TearDown() override {
        std::filesystem::current_path(mSavedDirectory);
        ModeleTest::TearDown();
    }

    const ScratchFolder mScratch{"viewer-modele"};
    std::filesystem::path mSavedDirectory;
};

TEST_F(ModelFileTest, ConstructionLoadsTheSculptureFromTheWorkingDirectory) {
    std::filesystem::create_directory("fichiers3DS");
    const ModelWriter::Mesh triangle{"triangle", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}};
    ASSERT_TRUE(ModelWriter::write({triangle}, "fichiers3DS/greek_sculpture.3ds"));

    const ConsoleCapture standardOutput(1);
    const Modele modele(700, 700);

    EXPECT_EQ(standardOutput.text(), "Scene uploaded successfully\n");
    const aiScene* scene = WrapperAssimp::getInstance()->getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(ModelFileTest, ConstructionWithoutTheFileReportsItAndCompletes) {
    const ConsoleCapture standardOutput(1);
    Modele modele(700, 700);

    const std::string output = standardOutput.text();
    EXPECT_EQ(output.rfind("erreur : ", 0), 0u) << output;
    EXPECT_EQ(linesOf(output).size(), 1u) << output;
    EXPECT_EQ(WrapperAssimp::getInstance()->getScene(), nullptr);
    EXPECT_EQ(modele.getLightSources().GetSourcesByRepere(1, false).size(), 1u);

    modele.Update();
    expectFloat4Near(readLight(GL_LIGHT0, GL_POSITION), {0.0f, 0.0f, 10.0f, 1.0f});
}

struct CameraPlacement {
    const char* name;
    Vec3 eye;
    Vec3 aim;
};

void PrintTo(const CameraPlacement& c, std::ostream* os) {
    *os << c.name;
}

class CameraPlacementTest : public ModeleTest,
                            public ::testing::WithParamInterface<CameraPlacement> {
protected:
    void placeCamera(Modele& modele) {
        const CameraPlacement& p = GetParam();
        Camera& camera = modele.getCamera();
        camera.SetpositionX(p.eye[0]);
        camera.SetpositionY(p.eye[1]);
        camera.SetpositionZ(p.eye[2]);
        camera.SetpointDeViseX(p.aim[0]);
        camera.SetpointDeViseY(p.aim[1]);
        camera.SetpointDeViseZ(p.aim[2]);
    }
};

TEST_P(CameraPlacementTest, FrameViewsTheSceneThroughTheCamerasLookAt) {
    Modele modele(700, 700);
    placeCamera(modele);
    glMatrixMode(GL_MODELVIEW);
    glTranslated(1.0, 2.0, 3.0); // left over from before: the frame must start afresh
    modele.Update();
    expectMatrixNear(readMatrix(GL_MODELVIEW_MATRIX), lookAtOf(modele.getCamera()));
}

TEST_P(CameraPlacementTest, CameraFrameLightStaysAtTheEyeWhereverTheEyeIs) {
    Modele modele(700, 700);
    placeCamera(modele);
    modele.Update();
    expectFloat4Near(readLight(GL_LIGHT0, GL_POSITION), {0.0f, 0.0f, 10.0f, 1.0f});
}

INSTANTIATE_TEST_SUITE_P(
    Placements, CameraPlacementTest,
    ::testing::Values(CameraPlacement{"Start", {0, 0, -5400}, {0, 0, 0}},
                      CameraPlacement{"OffAxis", {300, -200, -1000}, {0, 0, 0}},
                      CameraPlacement{"FromTheSide", {5400, 0, 0}, {10, 20, 30}},
                      CameraPlacement{"FromAboveBehind", {0, 2000, 3000}, {0, 0, 0}},
                      CameraPlacement{"Close", {-50, 60, 700}, {5, 5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
