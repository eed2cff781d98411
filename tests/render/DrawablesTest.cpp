// The viewer's drawables in a real Mesa context: where the solar system's two
// spheres are at any animation angle, read back in feedback mode, and how they
// look through the start camera; the teapot's size and place; which scene a
// selection draws; and the loaded model's points, one per face index, at the
// positions the model file gives.
#include "render/RenderingGlobalRoutines.h"

#include "CaseTable.h"
#include "Comparisons.h"
#include "GlTestContext.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ViewerFacts::kCentralRadius;
using ViewerFacts::kOrbitingRadius;

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfWindow = GlTestContext::kWidth / 2.0;
constexpr int kWindowPixels = GlTestContext::kWidth * GlTestContext::kHeight;
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};

// Feedback through an identity projection and a uniformly scaled model-view, so
// that window coordinates map straight back to the coordinates the drawable used.
class SceneFrame {
public:
    explicit SceneFrame(double scale) : mScale(scale) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(scale, scale, scale);
    }

    Vec3 toScene(const FeedbackVertex& window) const {
        return {(window.x / kHalfWindow - 1.0) / mScale, (window.y / kHalfWindow - 1.0) / mScale,
                (2.0 * window.z - 1.0) / mScale};
    }

    Vec3 toWindow(const Vec3& scene) const {
        return {(scene[0] * mScale + 1.0) * kHalfWindow, (scene[1] * mScale + 1.0) * kHalfWindow,
                (scene[2] * mScale + 1.0) / 2.0};
    }

private:
    double mScale;
};

Vec3 windowPoint(const FeedbackVertex& v) {
    return {v.x, v.y, v.z};
}

class DrawablesTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestContext::resetState(); }
};

// ---------------------------------------------------------------------------
// Solar system, in the coordinates of the matrix current at the call.

// The system reaches 35 units from its centre; at 1/50 it fits the clip volume.
constexpr double kSolarScale = 1.0 / 50.0;
// Central sphere vertices lie 10 from the origin, the orbiting sphere's at least
// 25 (orbit radius 30, sphere radius 5).
constexpr double kOrbitingSphereMinDistance = 17.5;

struct SolarSystemVertices {
    std::vector<Vec3> central;
    std::vector<Vec3> orbiting;
};

SolarSystemVertices drawSolarSystemInFeedback(double angle) {
    const SceneFrame frame(kSolarScale);
    const Feedback feedback =
        captureFeedback([&] { RenderingGlobalRoutines::drawSolarSystem(angle); });
    SolarSystemVertices split;
    for (const FeedbackVertex& window : feedback.vertices) {
        const Vec3 v = frame.toScene(window);
        const double distance = std::hypot(v[0], v[1], v[2]);
        (distance > kOrbitingSphereMinDistance ? split.orbiting : split.central).push_back(v);
    }
    return split;
}

Vec3 centroid(const std::vector<Vec3>& vertices) {
    Vec3 sum = {0.0, 0.0, 0.0};
    for (const Vec3& v : vertices) {
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += v[i];
        }
    }
    const double n = static_cast<double>(vertices.size());
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

double largestDistanceFrom(const Vec3& centre, const std::vector<Vec3>& vertices) {
    double largest = 0.0;
    for (const Vec3& v : vertices) {
        largest =
            std::max(largest, std::hypot(v[0] - centre[0], v[1] - centre[1], v[2] - centre[2]));
    }
    return largest;
}

struct OrbitCase : NamedCase {
    double angle;
    Vec3 centre;
};

// The orbit turns by a quarter of the angle, clockwise seen from +z (about -z),
// at 30 units from the origin.
const OrbitCase kOrbitCases[] = {
    {{"Zero"}, 0.0, {30.0, 0.0, 0.0}},
    // 45 degrees round: 30 (cos 45, -sin 45) = (21.2132034, -21.2132034).
    {{"EighthOrbit"}, 180.0, {21.213203435596427, -21.213203435596427, 0.0}},
    {{"QuarterOrbit"}, 360.0, {0.0, -30.0, 0.0}},
    {{"HalfOrbit"}, 720.0, {-30.0, 0.0, 0.0}},
    {{"FullOrbit"}, 1440.0, {30.0, 0.0, 0.0}},
    {{"PastAFullOrbit"}, 1800.0, {0.0, -30.0, 0.0}},
};

class OrbitTest : public DrawablesTest, public ::testing::WithParamInterface<OrbitCase> {};

TEST_P(OrbitTest, OrbitingSphereIsWhereAQuarterOfTheAngleTakesIt) {
    const OrbitCase& c = GetParam();
    const SolarSystemVertices vertices = drawSolarSystemInFeedback(c.angle);
    ASSERT_FALSE(vertices.orbiting.empty());

    const Vec3 centre = centroid(vertices.orbiting);
    EXPECT_PRED_FORMAT2(nearInScene, centre, c.centre);
    EXPECT_NEAR(largestDistanceFrom(centre, vertices.orbiting), kOrbitingRadius,
                kFeedbackSceneTolerance)
        << "radius";
}

TEST_P(OrbitTest, CentralSphereStaysAtTheOriginUnturned) {
    const SolarSystemVertices vertices = drawSolarSystemInFeedback(GetParam().angle);
    const SolarSystemVertices atRest = drawSolarSystemInFeedback(0.0);
    ASSERT_FALSE(vertices.central.empty());
    ASSERT_EQ(vertices.central.size(), atRest.central.size());
    EXPECT_EQ(vertices.central.size(), vertices.orbiting.size()) << "same slices and stacks";

    const Vec3 centre = centroid(vertices.central);
    EXPECT_PRED_FORMAT2(nearInScene, centre, (Vec3{0.0, 0.0, 0.0}));
    EXPECT_NEAR(largestDistanceFrom(centre, vertices.central), kCentralRadius,
                kFeedbackSceneTolerance)
        << "radius";
    for (std::size_t i = 0; i < vertices.central.size(); ++i) {
        EXPECT_PRED_FORMAT2(nearInScene, vertices.central[i], atRest.central[i]) << "vertex " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, OrbitTest, ::testing::ValuesIn(kOrbitCases), CaseName());

// A turn about the negative z axis: clockwise seen from +z.
Vec3 turnAboutMinusZ(const Vec3& p, double degrees) {
    const double a = degrees * kPi / 180.0;
    return {p[0] * std::cos(a) + p[1] * std::sin(a), -p[0] * std::sin(a) + p[1] * std::cos(a),
            p[2]};
}

struct SpinCase : NamedCase {
    double angle;
    double turnDegrees; // of the sphere about its own centre
};

// A quarter of the angle from the orbit and the full angle from the spin: five
// quarters of the angle in all.
const SpinCase kSpinCases[] = {
    {{"Angle40"}, 40.0, 50.0},
    {{"Angle100"}, 100.0, 125.0},
    {{"Angle250"}, 250.0, 312.5},
};

class SpinTest : public DrawablesTest, public ::testing::WithParamInterface<SpinCase> {};

// Each vertex of the orbiting sphere, taken from the sphere's centre, is the
// angle-0 one turned about -z.
TEST_P(SpinTest, OrbitingSphereTurnsAboutItsOwnCentre) {
    const SpinCase& c = GetParam();
    const SolarSystemVertices atRest = drawSolarSystemInFeedback(0.0);
    const SolarSystemVertices turned = drawSolarSystemInFeedback(c.angle);
    ASSERT_FALSE(atRest.orbiting.empty());
    ASSERT_EQ(turned.orbiting.size(), atRest.orbiting.size());
    const Vec3 restCentre = centroid(atRest.orbiting);
    const Vec3 centre = centroid(turned.orbiting);

    for (std::size_t i = 0; i < turned.orbiting.size(); ++i) {
        const Vec3& r = atRest.orbiting[i];
        const Vec3& t = turned.orbiting[i];
        const Vec3 fromRestCentre = {r[0] - restCentre[0], r[1] - restCentre[1],
                                     r[2] - restCentre[2]};
        const Vec3 fromCentre = {t[0] - centre[0], t[1] - centre[1], t[2] - centre[2]};
        ASSERT_PRED_FORMAT2(nearInScene, fromCentre, turnAboutMinusZ(fromRestCentre, c.turnDegrees))
            << "vertex " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, SpinTest, ::testing::ValuesIn(kSpinCases), CaseName());

TEST_F(DrawablesTest, SolarSystemLeavesTheModelViewStackAsItFoundIt) {
    glMatrixMode(GL_MODELVIEW);
    glTranslated(1.0, 2.0, 3.0);
    glPushMatrix();
    glRotated(20.0, 1.0, 1.0, 0.0);
    glScaled(0.01, 0.01, 0.01);
    const int depth = readInt(GL_MODELVIEW_STACK_DEPTH);
    const Matrix4 top = readMatrix(GL_MODELVIEW_MATRIX);

    for (double angle : {0.0, 123.4, 1440.0}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        RenderingGlobalRoutines::drawSolarSystem(angle);
        EXPECT_EQ(readInt(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX), top);
    }
    glPopMatrix();
}

// ---------------------------------------------------------------------------
// Pictures through the viewer's own camera, in image coordinates: x from the
// left, y from the top, in pixels of the 700 x 700 window.

// From the start camera the visible half-height at the aim, 5400 units away, is
// 5400 tan(0.8726646259971648 / 2 degrees) = 5400 x 0.0076155827 = 41.124
// units (the opening angle goes to gluPerspective unconverted), over 350
// pixels: 350 / 41.124 = 8.510814894306465 pixels per unit. The eye looks along
// +z with +y up, so world +x points left in the picture and world +y up.

struct Edges {
    double left, top, right, bottom;
};

// The box of every dark pixel, its right and bottom ends exclusive, against the
// projected outline.
void expectDarkPixelsWithin(const Image& image, const Edges& expected) {
    const Image::Region bounds = image.darkShape(image.whole()).bounds;
    EXPECT_NEAR(bounds.x0, expected.left, kBackBufferOutlineTolerance) << "left edge";
    EXPECT_NEAR(bounds.y0, expected.top, kBackBufferOutlineTolerance) << "top edge";
    EXPECT_NEAR(bounds.x1, expected.right, kBackBufferOutlineTolerance) << "right edge";
    EXPECT_NEAR(bounds.y1, expected.bottom, kBackBufferOutlineTolerance) << "bottom edge";
}

struct Picture : NamedCase {
    int selection;
};

const Picture kPictures[] = {
    {{"SolarSystem"}, Modele::kSolarSystem},
    {{"TeaPot"}, Modele::kTeaPot},
};

class PictureTest : public DrawablesTest, public ::testing::WithParamInterface<Picture> {};

TEST_P(PictureTest, DrawsABlackWireFrameOnWhite) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(GetParam().selection);
    modele.Update();

    const Image image = readBackBuffer();
    const int black = kWindowPixels - image.countOther(kBlack);
    const int white = kWindowPixels - image.countOther(kWhite);
    EXPECT_GT(black, 1000);
    EXPECT_GT(white, kWindowPixels / 2) << "mostly background";
    EXPECT_EQ(black + white, kWindowPixels) << "every pixel black or white";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PictureTest, ::testing::ValuesIn(kPictures), CaseName());

TEST_F(DrawablesTest, SolarSystemPictureShowsBothSpheresWhereTheCameraPutsThem) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.Update(); // angle 0.3: the orbit turned by 0.075 degrees

    const Image image = readBackBuffer();
    // The orbiting sphere, 30 units along +x, lies 30 x 8.5108 = 255.3 pixels
    // left of the middle: at x = 94.7. The orbit's 0.075 degrees lower it by
    // 30 sin(0.075 degrees) = 0.04 unit, a third of a pixel.
    const Image::DarkShape orbiting = image.darkShape({0, 0, 175, 700});
    ASSERT_GT(orbiting.count, 0) << "orbiting sphere";
    EXPECT_PRED_FORMAT3(nearPoint, orbiting.centroid, (PixelPoint{94.7, 350.0}),
                        kBackBufferSphereCentroidTolerance);
    const Image::DarkShape central = image.darkShape({175, 0, 700, 700});
    ASSERT_GT(central.count, 0) << "central sphere";
    EXPECT_PRED_FORMAT3(nearPoint, central.centroid, (PixelPoint{350.0, 350.0}),
                        kBackBufferSphereCentroidTolerance);

    // The central sphere's radius of 10 units is 85.1 pixels; the orbiting
    // sphere's far side, 35 units along +x, is 297.9 pixels left of the middle.
    expectDarkPixelsWithin(image, {52.1, 264.9, 435.1, 435.1});
}

TEST_F(DrawablesTest, TeaPotPictureSitsAtTheCentreAtItsSize) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(Modele::kTeaPot);
    modele.Update();

    // freeglut's teapot of size s reaches 1.7166 s along +x (the spout's tip),
    // 1.5 s along -x (the handle) and 0.7875 s above and below its centre. At
    // size 5 that is 8.583, 7.5 and 3.9375 units: 73.05 pixels left of the
    // middle, 63.83 right of it, and 33.51 up and down.
    expectDarkPixelsWithin(readBackBuffer(), {276.95, 316.49, 413.83, 383.51});
}

// ---------------------------------------------------------------------------
// Selection.

// Vertices of a draw, in window coordinates, under one fixed transform.
std::vector<FeedbackVertex> feedbackVertices(const std::function<void()>& draw) {
    const SceneFrame frame(kSolarScale);
    return captureFeedback(draw).vertices;
}

// The same draw twice gives the same vertices, bit for bit.
void expectSameVertices(const std::vector<FeedbackVertex>& actual,
                        const std::vector<FeedbackVertex>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(windowPoint(actual[i]), windowPoint(expected[i])) << "vertex " << i;
    }
}

TEST_F(DrawablesTest, DrawModelDrawsTheSolarSystemAtTheModelsAngle) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    for (int i = 0; i < 200; ++i) {
        modele.Update(); // angle 60: the orbiting sphere well away from angle 0
    }
    const double angle = modele.getMAngleRotation();
    const auto drawn = feedbackVertices([&] { RenderingGlobalRoutines::DrawModel(modele); });
    expectSameVertices(drawn,
                       feedbackVertices([&] { RenderingGlobalRoutines::drawSolarSystem(angle); }));
}

// The box of a draw's vertices, in scene units.
struct Box {
    Vec3 low, high;
};

Box boxOfVertices(const std::function<void()>& draw) {
    const SceneFrame frame(kSolarScale);
    Box box{{1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}};
    for (const FeedbackVertex& window : captureFeedback(draw).vertices) {
        const Vec3 v = frame.toScene(window);
        for (std::size_t i = 0; i < v.size(); ++i) {
            box.low[i] = std::min(box.low[i], v[i]);
            box.high[i] = std::max(box.high[i], v[i]);
        }
    }
    return box;
}

// freeglut's teapot of size s, centred on the origin with its lid up (+y) and
// its spout along +x, reaches 1.7166 s along +x (the spout's tip), 1.5 s
// along -x (the handle), 0.7875 s up and down and s along z (the body's
// widest ring, of radius s). At size 5: 8.583, 7.5, 3.9375 and 5 units.
const Box kTeaPotOfSizeFive = {{-7.5, -3.9375, -5.0}, {8.583, 3.9375, 5.0}};

TEST_F(DrawablesTest, DrawModelDrawsTheTeaPotOfSizeFive) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(Modele::kTeaPot);
    const Box drawn = boxOfVertices([&] { RenderingGlobalRoutines::DrawModel(modele); });
    EXPECT_PRED_FORMAT2(nearInScene, drawn.low, kTeaPotOfSizeFive.low);
    EXPECT_PRED_FORMAT2(nearInScene, drawn.high, kTeaPotOfSizeFive.high);
    const Box sizeFive = boxOfVertices([] { RenderingGlobalRoutines::drawTeaPot(5.0); });
    EXPECT_PRED_FORMAT2(nearInScene, sizeFive.low, kTeaPotOfSizeFive.low);
    EXPECT_PRED_FORMAT2(nearInScene, sizeFive.high, kTeaPotOfSizeFive.high);
}

struct NothingSelected : NamedCase {
    int selection;
};

const NothingSelected kNothingSelected[] = {
    {{"Three"}, 3},
    {{"MinusOne"}, -1},
    {{"Four"}, 4},
    {{"Huge"}, 1 << 30},
};

class NothingSelectedTest : public DrawablesTest,
                            public ::testing::WithParamInterface<NothingSelected> {};

TEST_P(NothingSelectedTest, DrawModelSendsNoGeometry) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(GetParam().selection);
    const Feedback feedback = captureFeedback([&] { RenderingGlobalRoutines::DrawModel(modele); });
    EXPECT_TRUE(feedback.vertices.empty());
}

INSTANTIATE_TEST_SUITE_P(Selections, NothingSelectedTest, ::testing::ValuesIn(kNothingSelected),
                         CaseName());

// ---------------------------------------------------------------------------
// Points of the loaded scene.

// Fixture coordinates stay within 8 units; at 1/10 they fit the clip volume.
// Their window coordinates, 70 to 630 pixels, are compared as window
// coordinates, whose float rounding is relative to their own size.
constexpr double kPointScale = 0.1;

class ScenePointsTest : public DrawablesTest {
protected:
    const aiScene* load(const std::vector<ModelWriter::Mesh>& meshes, const std::string& format) {
        const std::string path = (mDirectory / ("fixture." + format)).string();
        std::string error;
        EXPECT_TRUE(ModelWriter::write(meshes, path, format, &error)) << error;
        WrapperAssimp::getInstance()->rechargeScene(path);
        return WrapperAssimp::getInstance()->getScene();
    }

    static Feedback drawScenePoints() {
        const SceneFrame frame(kPointScale);
        return captureFeedback([] { RenderingGlobalRoutines::drawScene(); });
    }

    const ScratchFolder mScratch{"viewer-drawables"};
    const std::filesystem::path& mDirectory = mScratch.path();
};

const ModelWriter::Mesh kTriangle{"triangle", {{-4, -3, 0}, {4, -3, 1}, {0, 5, -1}}, {{0, 1, 2}}};
const ModelWriter::Mesh kSquare{
    "square", {{1, 1, 0}, {6, 1, 0}, {6, 6, 2}, {1, 6, 2}}, {{0, 1, 2}, {0, 2, 3}}};
const ModelWriter::Mesh kFan{"fan",
                             {{-7, 0, 0}, {-5, 1, 0}, {-6, 3, 1}, {-8, 3, 1}, {-7, 6, -2}},
                             {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}}};
// Four vertices, one of which no face names.
const ModelWriter::Mesh kTriangleAndLooseVertex{
    "loose", {{-4, -3, 0}, {4, -3, 1}, {0, 5, -1}, {7, 7, 7}}, {{0, 1, 2}}};
const ModelWriter::Mesh kPointCloud{"cloud", {{1, 2, 3}, {-2, 0, 1}, {3, -3, -3}}, {}};

// The points each fixture must give, written out from its faces: one per face
// index, face by face, at the position of the vertex the index names.
const std::vector<Vec3> kTrianglePoints = {{-4, -3, 0}, {4, -3, 1}, {0, 5, -1}};
const std::vector<Vec3> kSquarePoints = {{1, 1, 0}, {6, 1, 0}, {6, 6, 2},   // face 0 1 2
                                         {1, 1, 0}, {6, 6, 2}, {1, 6, 2}};  // face 0 2 3
const std::vector<Vec3> kFanPoints = {{-7, 0, 0}, {-5, 1, 0}, {-6, 3, 1},   // face 0 1 2
                                      {-7, 0, 0}, {-6, 3, 1}, {-8, 3, 1},   // face 0 2 3
                                      {-8, 3, 1}, {-6, 3, 1}, {-7, 6, -2}}; // face 3 2 4

std::vector<Vec3> joined(std::initializer_list<std::vector<Vec3>> parts) {
    std::vector<Vec3> all;
    for (const std::vector<Vec3>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct PointsCase : NamedCase {
    std::string format;
    std::vector<ModelWriter::Mesh> meshes;
    std::vector<Vec3> points; // mesh by mesh, in scene units
};

const PointsCase kPointsCases[] = {
    {{"OneTriangle3ds"}, "3ds", {kTriangle}, kTrianglePoints},
    {{"SharedEdge3ds"}, "3ds", {kSquare}, kSquarePoints},
    // PLY keeps vertices shared, so the two corners on the edge go out twice.
    {{"SharedEdgePly"}, "ply", {kSquare}, kSquarePoints},
    {{"SeveralMeshes3ds"},
     "3ds",
     {kTriangle, kSquare, kFan},
     joined({kTrianglePoints, kSquarePoints, kFanPoints})},
    {{"SeveralMeshesPly"},
     "ply",
     {kTriangle, kSquare, kFan},
     joined({kTrianglePoints, kSquarePoints, kFanPoints})},
    // The vertex at (7, 7, 7) is named by no face.
    {{"LooseVertexIsNotDrawnPly"}, "ply", {kTriangleAndLooseVertex}, kTrianglePoints},
    // Assimp's own binary format is the one that gives back a mesh with no
    // faces at all; the others drop it or make a face per vertex.
    {{"MeshWithoutFacesAssbin"}, "assbin", {kPointCloud}, {}},
    {{"FacelessMeshBesideATriangleAssbin"}, "assbin", {kPointCloud, kTriangle}, kTrianglePoints},
};

class ScenePointsCountTest : public ScenePointsTest,
                             public ::testing::WithParamInterface<PointsCase> {};

TEST_P(ScenePointsCountTest, OnePointPerFaceIndexAtItsVertexPosition) {
    const PointsCase& c = GetParam();
    ASSERT_NE(load(c.meshes, c.format), nullptr);

    const Feedback feedback = drawScenePoints();

    EXPECT_EQ(feedback.points, static_cast<int>(c.points.size()));
    ASSERT_EQ(feedback.vertices.size(), c.points.size()) << "nothing but points";
    const SceneFrame frame(kPointScale);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        EXPECT_NEAR_VALUE(windowPoint(feedback.vertices[i]), frame.toWindow(c.points[i]))
            << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScenePointsCountTest, ::testing::ValuesIn(kPointsCases),
                         CaseName());

TEST_F(ScenePointsTest, TheFixturesKeepWhatEachCaseIsAbout) {
    const aiScene* shared = load({kSquare}, "ply");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->mMeshes[0]->mNumVertices, 4u) << "vertices shared by two faces";

    const aiScene* loose = load({kTriangleAndLooseVertex}, "ply");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->mMeshes[0]->mNumVertices, 4u) << "a vertex no face names";

    const aiScene* faceless = load({kPointCloud}, "assbin");
    ASSERT_NE(faceless, nullptr);
    ASSERT_EQ(faceless->mNumMeshes, 1u);
    EXPECT_EQ(faceless->mMeshes[0]->mNumFaces, 0u);
    EXPECT_EQ(faceless->mMeshes[0]->mNumVertices, 3u);
}

TEST_F(ScenePointsTest, AFailedLoadAfterASuccessfulOneDrawsNoPoints) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(Modele::kLoadedScene);
    ASSERT_NE(load({kTriangle}, "3ds"), nullptr);
    ASSERT_EQ(drawScenePoints().points, 3);

    WrapperAssimp::getInstance()->rechargeScene((mDirectory / "missing.3ds").string());
    ASSERT_EQ(WrapperAssimp::getInstance()->getScene(), nullptr);

    EXPECT_TRUE(drawScenePoints().vertices.empty());
    const SceneFrame frame(kPointScale);
    EXPECT_TRUE(
        captureFeedback([&] { RenderingGlobalRoutines::DrawModel(modele); }).vertices.empty());
}

TEST_F(ScenePointsTest, DrawModelDrawsTheLoadedScenesPoints) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    ASSERT_NE(load({kTriangle, kSquare}, "3ds"), nullptr);
    modele.SetSelection(Modele::kLoadedScene);

    const SceneFrame frame(kPointScale);
    const Feedback feedback = captureFeedback([&] { RenderingGlobalRoutines::DrawModel(modele); });
    // Three face indices of the triangle, six of the square's two faces.
    EXPECT_EQ(feedback.points, 9);
    EXPECT_EQ(feedback.vertices.size(), 9u) << "nothing but points";
}

} // namespace
