// The scene model in a real Mesa context: the camera, scene, light and
// material it starts with and loads into GL at its first frame, the animation
// step, the left-drag turn and right-drag aim move, resizes applied by the
// next frame only, its frame-rate line before the frame, and the model file
// it loads from the working folder.
#include "CaseTable.h"
#include "Comparisons.h"
#include "ConsoleCapture.h"
#include "FakeClock.h"
#include "GlTestContext.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"

#include "lighting/PointLightSource.h"
#include "loading/WrapperAssimp.h"
#include "scene/FramesData.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <SDL.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ViewerFacts::kAim;
using ViewerFacts::kAmbient;
using ViewerFacts::kAngleStep;
using ViewerFacts::kDiffuse;
using ViewerFacts::kEye;
using ViewerFacts::kFar;
using ViewerFacts::kFrameRateStart;
using ViewerFacts::kLightIntensity;
using ViewerFacts::kLightPosition;
using ViewerFacts::kNear;
using ViewerFacts::kOpeningAngle;
using ViewerFacts::kShininess;
using ViewerFacts::kSpecular;
using ViewerFacts::kUp;

constexpr double kPi = 3.14159265358979323846;
// Far enough ahead of any seconds count this process can reach that every
// update in a test reports.
constexpr Uint32 kTicksFarAhead = 4000000000u;

void expectFinite(const Matrix4& m) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(m[i])) << "matrix entry " << i << " is " << m[i];
    }
}

Matrix4 viewerPerspective(double aspect) {
    return gluPerspectiveMatrix(kOpeningAngle, aspect, kNear, kFar);
}

// The viewing transform of an eye at `eye` looking at `aim`, upright as the viewer keeps it.
Matrix4 uprightLookAt(const Vec3& eye, const Vec3& aim) {
    return gluLookAtMatrix(eye.data(), aim.data(), kUp.data());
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
    EXPECT_EQ(toVec3(camera.getMPosition()), kEye);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), kAim);
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), kUp);
    EXPECT_EQ(camera.getMAngleOuvertureY(), kOpeningAngle);
    EXPECT_EQ(modele.getMAngleRotation(), 0.0);
    EXPECT_EQ(modele.getSelection(), Modele::kSolarSystem);
    EXPECT_EQ(modele.getLargeurFenetre(), 700u);
    EXPECT_EQ(modele.getHauteurFenetre(), 700u);

    const auto& cameraLights = modele.getLightSources().GetSourcesByRepere(1, false);
    ASSERT_EQ(cameraLights.size(), 1u);
    EXPECT_EQ(cameraLights[0].getLightId(), GL_LIGHT0);
    EXPECT_EQ(toFloat4(cameraLights[0].getLightPosition()), kLightPosition);
    EXPECT_EQ(toFloat4(cameraLights[0].getDiffuseIntensity()), kLightIntensity);
    EXPECT_EQ(toFloat4(cameraLights[0].getSpecularIntensity()), kLightIntensity);
    EXPECT_TRUE(modele.getLightSources().GetSourcesByRepere(0, false).empty());
}

TEST_F(ModeleTest, FirstFrameLoadsItsProjectionViewLightAndMaterialIntoGl) {
    Modele modele(700, 700);
    loadSentinelLightAndMaterial();
    modele.Update();

    EXPECT_EQ(readViewport(), (std::array<int, 4>{0, 0, 700, 700}));
    // The angle reaches gluPerspective unconverted, with aspect 700 / 700.
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(1.0));
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), uprightLookAt(kEye, kAim));

    // The camera-frame light is placed under the identity, so GL keeps its own
    // position as its eye coordinates.
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), kLightPosition);
    EXPECT_EQ(readLight(GL_LIGHT0, GL_DIFFUSE), kLightIntensity);
    EXPECT_EQ(readLight(GL_LIGHT0, GL_SPECULAR), kLightIntensity);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    for (GLenum face : {GL_FRONT, GL_BACK}) {
        SCOPED_TRACE(face == GL_FRONT ? "front" : "back");
        EXPECT_EQ(readMaterial(face, GL_AMBIENT), kAmbient);
        EXPECT_EQ(readMaterial(face, GL_DIFFUSE), kDiffuse);
        EXPECT_EQ(readMaterial(face, GL_SPECULAR), kSpecular);
        EXPECT_EQ(readMaterial(face, GL_SHININESS)[0], kShininess);
    }
}

TEST_F(ModeleTest, EachUpdateAdvancesTheAnimationByTheStepInDouble) {
    Modele modele(700, 700);
    modele.Update();
    EXPECT_EQ(modele.getMAngleRotation(), kAngleStep); // 0.0 + 0.3
    modele.Update();
    modele.Update();
    // 0.3 + 0.3 + 0.3 in double, not 0.9.
    EXPECT_EQ(modele.getMAngleRotation(), 0.8999999999999999);
    EXPECT_NE(modele.getMAngleRotation(), 0.9);
}

// rotateView puts the eye at x = -5400 sin(angle), z = 5400 cos(angle): on the
// circle of radius 5400 about the vertical axis, at z = +5400 for the angle 0.
struct RotateCase : NamedCase {
    double angle;
    Vec3 eye; // with the y of 123 that the test gives the eye beforehand
};

const RotateCase kRotateCases[] = {
    {{"Zero"}, 0.0, {0.0, 123.0, 5400.0}},
    {{"QuarterTurn"}, kPi / 2, {-5400.0, 123.0, 0.0}},
    {{"HalfTurn"}, kPi, {0.0, 123.0, -5400.0}},
    {{"BackQuarterTurn"}, -kPi / 2, {5400.0, 123.0, 0.0}},
    // sin 30 degrees = 1 / 2 and cos 30 degrees = sqrt(3) / 2: x = -2700 and
    // z = 2700 sqrt(3) = 4676.537180435968.
    {{"ThirtyDegrees"}, kPi / 6, {-2700.0, 123.0, 4676.537180435968}},
};

class RotateViewTest : public ModeleTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateViewTest, PutsTheEyeOnItsCircleAboutTheVerticalAxis) {
    const RotateCase& c = GetParam();
    Modele modele(700, 700);
    Camera& camera = modele.getCamera();
    camera.SetpositionY(123.0);
    camera.SetpointDeViseX(7.0);

    modele.rotateView(c.angle);

    EXPECT_NEAR_VALUE(toVec3(camera.getMPosition()), c.eye);
    EXPECT_EQ(camera.getMPosition()[1], 123.0);
    EXPECT_EQ(toVec3(camera.getMPointDeVisee()), (Vec3{7.0, 0.0, 0.0}));
    EXPECT_EQ(toVec3(camera.getMVecteurVertical()), kUp);
}

INSTANTIATE_TEST_SUITE_P(Angles, RotateViewTest, ::testing::ValuesIn(kRotateCases), CaseName());

TEST_F(ModeleTest, RotateViewAtZeroGivesANegativeZeroX) {
    Modele modele(700, 700);
    modele.rotateView(0.0);
    const double x = modele.getCamera().getMPosition()[0];
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(std::signbit(x)) << "sin(0) times -5400 is -0.0";
    EXPECT_EQ(modele.getCamera().getMPosition()[2], 5400.0);
}

TEST_F(ModeleTest, RotateViewAtAQuarterTurnKeepsWhatDoubleLeavesOfCosine) {
    Modele modele(700, 700);
    modele.rotateView(kPi / 2);
    // pi / 2 in double, 1.5707963267948966, falls 6.1e-17 short of pi / 2: its
    // sine rounds to 1 and its cosine is 6.123233995736766e-17, which times 5400
    // is 3.3065463576978535e-13.
    EXPECT_EQ(modele.getCamera().getMPosition()[0], -5400.0);
    EXPECT_EQ(modele.getCamera().getMPosition()[2], 3.3065463576978535e-13);
}

TEST_F(ModeleTest, RotateViewMultipliesTheViewOntoTheCurrentMatrixAtOnce) {
    Modele modele(700, 700);
    modele.Update();
    const Matrix4 lastFrame = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    modele.rotateView(kPi / 2);

    // A quarter turn puts the eye at x = -5400 (z = 3.3e-13, nothing at this scale).
    const Matrix4 quarterTurnView = uprightLookAt({-5400.0, 0.0, 0.0}, kAim);
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), multiply(lastFrame, quarterTurnView));
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), projection);

    SCOPED_TRACE("the next frame starts again from the identity");
    modele.Update();
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX), quarterTurnView);
}

TEST_F(ModeleTest, MouseMotionMovesTheAimPointInXAndZWithoutTouchingGl) {
    Modele modele(700, 700);
    modele.Update();
    const Matrix4 modelView = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);

    modele.UpdateMouseMotion(3, -2);

    EXPECT_EQ(toVec3(modele.getCamera().getMPointDeVisee()), (Vec3{3.0, 0.0, -2.0}));
    EXPECT_EQ(toVec3(modele.getCamera().getMPosition()), kEye);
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
    // 800 / 600 in double.
    EXPECT_NEAR_VALUE(readMatrix(GL_PROJECTION_MATRIX), viewerPerspective(1.3333333333333333));

    SCOPED_TRACE("a frame without a resize leaves viewport and projection alone");
    glViewport(1, 2, 3, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    modele.Update();
    EXPECT_EQ(readViewport(), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(readMatrix(GL_PROJECTION_MATRIX), kIdentity);
}

// Aspect ratio of a perspective matrix: its y scale over its x scale.
double aspectOf(const Matrix4& projection) {
    return projection[5] / projection[0];
}

struct ZeroHeightCase : NamedCase {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::array<std::uint32_t, 2>> resizes;
    double keptAspect;
};

const ZeroHeightCase kZeroHeightCases[] = {
    {{"BuiltWithHeightZero"}, 700, 0, {}, 1.0},
    {{"BuiltZeroByZero"}, 0, 0, {}, 1.0},
    {{"ResizedToHeightZero"}, 700, 700, {{800, 0}}, 1.0},
    // 800 / 600 in double.
    {{"ResizedWideThenToHeightZero"}, 700, 700, {{800, 600}, {640, 0}}, 1.3333333333333333},
    {{"BuiltWithHeightZeroThenResized"}, 700, 0, {{500, 250}}, 2.0},
};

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
    EXPECT_NEAR_VALUE(projection, viewerPerspective(c.keptAspect));
    EXPECT_TRUE(isNear(aspectOf(projection), c.keptAspect))
        << "aspect ratio: expected " << c.keptAspect << ", observed " << aspectOf(projection);
    EXPECT_EQ(readViewport(),
              (std::array<int, 4>{0, 0, static_cast<int>(size[0]), static_cast<int>(size[1])}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZeroHeightTest, ::testing::ValuesIn(kZeroHeightCases), CaseName());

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
    // GL hands back, as a pointer to const, the probe's pointer, not the probe.
    FrameStartProbe* probe = *static_cast<FrameStartProbe* const*>(user);
    if (type == GL_DEBUG_TYPE_ERROR && probe->errors++ == 0) {
        probe->standardErrorAtFirstError = probe->standardError->text();
    }
}

class GlDebugCallback {
public:
    explicit GlDebugCallback(FrameStartProbe& probe)
        : mProbe(&probe),
          mSetCallback(reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(
              SDL_GL_GetProcAddress("glDebugMessageCallback"))) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        mSetCallback(onGlDebugMessage, &mProbe);
    }
    ~GlDebugCallback() {
        mSetCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // GL holds the address of mProbe until the destructor takes the callback back.
    GlDebugCallback(const GlDebugCallback&) = delete;
    GlDebugCallback& operator=(const GlDebugCallback&) = delete;

private:
    FrameStartProbe* mProbe;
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
        ASSERT_NE(std::string(FramesData::getDescriptionFPS()), kFrameRateStart);
    }
    const Modele second(700, 700);
    EXPECT_STREQ(FramesData::getDescriptionFPS(), kFrameRateStart);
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

    EXPECT_EQ(standardOutput.text(), ViewerFacts::kLoadedLine);
    const aiScene* scene = WrapperAssimp::getInstance()->getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(ModelFileTest, ConstructionWithoutTheFileReportsItAndCompletes) {
    const ConsoleCapture standardOutput(1);
    Modele modele(700, 700);

    const std::string output = standardOutput.text();
    EXPECT_EQ(output.rfind(ViewerFacts::kLoadError, 0), 0u) << output;
    EXPECT_EQ(linesOf(output).size(), 1u) << output;
    EXPECT_EQ(WrapperAssimp::getInstance()->getScene(), nullptr);
    EXPECT_EQ(modele.getLightSources().GetSourcesByRepere(1, false).size(), 1u);

    modele.Update();
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), kLightPosition);
}

struct CameraPlacement : NamedCase {
    Vec3 eye;
    Vec3 aim;
};

const CameraPlacement kCameraPlacements[] = {
    {{"Start"}, kEye, kAim},
    {{"OffAxis"}, {300, -200, -1000}, {0, 0, 0}},
    {{"FromTheSide"}, {5400, 0, 0}, {10, 20, 30}},
    {{"FromAboveBehind"}, {0, 2000, 3000}, {0, 0, 0}},
    {{"Close"}, {-50, 60, 700}, {5, 5, 5}},
};

class CameraPlacementTest : public ModeleTest,
                            public ::testing::WithParamInterface<CameraPlacement> {
protected:
    static void placeCamera(Modele& modele) {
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
    EXPECT_NEAR_VALUE(readMatrix(GL_MODELVIEW_MATRIX),
                      uprightLookAt(GetParam().eye, GetParam().aim));
}

TEST_P(CameraPlacementTest, CameraFrameLightStaysAtTheEyeWhereverTheEyeIs) {
    Modele modele(700, 700);
    placeCamera(modele);
    modele.Update();
    EXPECT_NEAR_VALUE(readLight(GL_LIGHT0, GL_POSITION), kLightPosition);
}

INSTANTIATE_TEST_SUITE_P(Placements, CameraPlacementTest, ::testing::ValuesIn(kCameraPlacements),
                         CaseName());

} // namespace
