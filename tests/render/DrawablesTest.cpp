#include "GlTestContext.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"

#include "loading/WrapperAssimp.h"
#include "render/RenderingGlobalRoutines.h"
#include "scene/Modele.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfWindow = GlTestContext::kWidth / 2.0;

struct Point2 {
    double x, y;
};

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

    FeedbackVertex toScene(const FeedbackVertex& window) const {
        return {static_cast<float>((window.x / kHalfWindow - 1.0) / mScale),
                static_cast<float>((window.y / kHalfWindow - 1.0) / mScale),
                static_cast<float>((2.0 * window.z - 1.0) / mScale)};
    }

    FeedbackVertex toWindow(const aiVector3D& scene) const {
        return {static_cast<float>((scene.x * mScale + 1.0) * kHalfWindow),
                static_cast<float>((scene.y * mScale + 1.0) * kHalfWindow),
                static_cast<float>((scene.z * mScale + 1.0) / 2.0)};
    }

private:
    double mScale;
};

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
    std::vector<FeedbackVertex> central;
    std::vector<FeedbackVertex> orbiting;
};

SolarSystemVertices drawSolarSystemInFeedback(double angle) {
    const SceneFrame frame(kSolarScale);
    const Feedback feedback =
        captureFeedback([&] { RenderingGlobalRoutines::drawSolarSystem(angle); });
    SolarSystemVertices split;
    for (const FeedbackVertex& window : feedback.vertices) {
        const FeedbackVertex v = frame.toScene(window);
        const double distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        (distance > kOrbitingSphereMinDistance ? split.orbiting : split.central).push_back(v);
    }
    return split;
}

FeedbackVertex centroid(const std::vector<FeedbackVertex>& vertices) {
    double x = 0.0, y = 0.0, z = 0.0;
    for (const FeedbackVertex& v : vertices) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    const double n = static_cast<double>(vertices.size());
    return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

double largestDistanceFrom(const FeedbackVertex& centre, const std::vector<FeedbackVertex>& vs) {
    double largest = 0.0;
    for (const FeedbackVertex& v : vs) {
        largest = std::max(largest, std::hypot(double{v.x} - centre.x, double{v.y} - centre.y,
                                               double{v.z} - centre.z));
    }
    return largest;
}

// A turn about the negative z axis: clockwise seen from +z.
Point2 turnAboutMinusZ(Point2 p, double degrees) {
    const double a = degrees * kPi / 180.0;
    return {p.x * std::cos(a) + p.y * std::sin(a), -p.x * std::sin(a) + p.y * std::cos(a)};
}

struct OrbitCase {
    const char* name;
    double angle;
    Point2 centre;
};

void PrintTo(const OrbitCase& c, std::ostream* os) {
    *os << c.name;
}

class OrbitTest : public DrawablesTest, public ::testing::WithParamInterface<OrbitCase> {};

TEST_P(OrbitTest, OrbitingSphereIsWhereAQuarterOfTheAngleTakesIt) {
    const OrbitCase& c = GetParam();
    const SolarSystemVertices vertices = drawSolarSystemInFeedback(c.angle);
    ASSERT_FALSE(vertices.orbiting.empty());

    const FeedbackVertex centre = centroid(vertices.orbiting);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-3);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-3);
    EXPECT_NEAR(centre.z, 0.0, 1e-3);
    EXPECT_NEAR(largestDistanceFrom(centre, vertices.orbiting), 5.0, 1e-3) << "radius";
}

TEST_P(OrbitTest, CentralSphereStaysAtTheOriginUnturned) {
    const SolarSystemVertices vertices = drawSolarSystemInFeedback(GetParam().angle);
    const SolarSystemVertices atRest = drawSolarSystemInFeedback(0.0);
    ASSERT_FALSE(vertices.central.empty());
    ASSERT_EQ(vertices.central.size(), atRest.central.size());
    EXPECT_EQ(vertices.central.size(), vertices.orbiting.size()) << "same slices and stacks";

    const FeedbackVertex centre = centroid(vertices.central);
    EXPECT_NEAR(centre.x, 0.0, 1e-3);
    EXPECT_NEAR(centre.y, 0.0, 1e-3);
    EXPECT_NEAR(centre.z, 0.0, 1e-3);
    EXPECT_NEAR(largestDistanceFrom(centre, vertices.central), 10.0, 1e-3) << "radius";
    for (std::size_t i = 0; i < vertices.central.size(); ++i) {
        EXPECT_NEAR(vertices.central[i].x, atRest.central[i].x, 1e-3) << "vertex " << i;
        EXPECT_NEAR(vertices.central[i].y, atRest.central[i].y, 1e-3) << "vertex " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Angles, OrbitTest,
    ::testing::Values(OrbitCase{"Zero", 0.0, {30.0, 0.0}},
                      OrbitCase{
                          "EighthOrbit", 180.0, {30.0 / std::sqrt(2.0), -30.0 / std::sqrt(2.0)}},
                      OrbitCase{"QuarterOrbit", 360.0, {0.0, -30.0}},
                      OrbitCase{"HalfOrbit", 720.0, {-30.0, 0.0}},
                      OrbitCase{"FullOrbit", 1440.0, {30.0, 0.0}},
                      OrbitCase{"PastAFullOrbit", 1800.0, {0.0, -30.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The orbiting sphere's own orientation turns by a quarter of the angle from the
// orbit and by the full angle from its spin: each of its vertices, taken from
// the sphere's centre, is the angle-0 one turned by five quarters of the angle.
TEST_F(DrawablesTest, OrbitingSphereSpinsByFiveQuartersOfTheAngle) {
    const SolarSystemVertices atRest = drawSolarSystemInFeedback(0.0);
    const FeedbackVertex restCentre = centroid(atRest.orbiting);
    for (double angle : {40.0, 100.0, 250.0}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        const SolarSystemVertices turned = drawSolarSystemInFeedback(angle);
        ASSERT_EQ(turned.orbiting.size(), atRest.orbiting.size());
        const FeedbackVertex centre = centroid(turned.orbiting);
        for (std::size_t i = 0; i < turned.orbiting.size(); ++i) {
            const Point2 rest{atRest.orbiting[i].x - restCentre.x,
                              atRest.orbiting[i].y - restCentre.y};
            const Point2 expected = turnAboutMinusZ(rest, 1.25 * angle);
            ASSERT_NEAR(turned.orbiting[i].x - centre.x, expected.x, 1e-3) << "vertex " << i;
            ASSERT_NEAR(turned.orbiting[i].y - centre.y, expected.y, 1e-3) << "vertex " << i;
        }
    }
}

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
// Pictures through the viewer's own camera.

struct Picture {
    const char* name;
    int selection;
};

void PrintTo(const Picture& c, std::ostream* os) {
    *os << c.name;
}

class PictureTest : public DrawablesTest, public ::testing::WithParamInterface<Picture> {};

int countNeitherBlackNorWhite(const PixelImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = image.at(x, y);
            const bool black = p.r == 0 && p.g == 0 && p.b == 0;
            const bool white = p.r == 255 && p.g == 255 && p.b == 255;
            count += black || white ? 0 : 1;
        }
    }
    return count;
}

TEST_P(PictureTest, DrawsABlackWireFrameOnWhite) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(GetParam().selection);
    modele.Update();

    const PixelImage image = PixelImage::readBack();
    EXPECT_GT(image.countDark(), 1000);
    EXPECT_EQ(countNeitherBlackNorWhite(image), 0);
    const int white = image.width() * image.height() - image.countDark();
    EXPECT_GT(white, image.width() * image.height() / 2) << "mostly background";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PictureTest,
                         ::testing::Values(Picture{"SolarSystem", Modele::kSolarSystem},
                                           Picture{"TeaPot", Modele::kTeaPot}),
                         [](const auto& info) { return std::string(info.param.name); });

// From the start camera (eye at z = -5400 looking at the origin, 0.87 degree
// field of view) one world unit is about 8.5 pixels and world +x points left.
TEST_F(DrawablesTest, SolarSystemPictureShowsBothSpheresWhereTheCameraPutsThem) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.Update(); // angle 0.3: the orbiting sphere is all but on the +x axis

    const double pixelsPerUnit =
        kHalfWindow / (5400.0 * std::tan(kPi * 0.8726646259971648 / 360.0));
    const PixelImage image = PixelImage::readBack();
    double cx = 0.0, cy = 0.0;
    ASSERT_TRUE(image.darkCentroid(0, 0, 175, 700, cx, cy)) << "orbiting sphere";
    EXPECT_NEAR(cx, kHalfWindow - 30.0 * pixelsPerUnit, 3.0);
    EXPECT_NEAR(cy, kHalfWindow, 3.0);
    ASSERT_TRUE(image.darkCentroid(175, 0, 700, 700, cx, cy)) << "central sphere";
    EXPECT_NEAR(cx, kHalfWindow, 3.0);
    EXPECT_NEAR(cy, kHalfWindow, 3.0);
}

struct Bounds {
    int left = 0, bottom = 0, right = -1, top = -1; // inclusive; empty when right < left
};

Bounds darkBounds(const PixelImage& image) {
    Bounds b{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = image.at(x, y);
            if (p.r < 128 && p.g < 128 && p.b < 128) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.bottom = std::min(b.bottom, y);
                b.top = std::max(b.top, y);
            }
        }
    }
    return b;
}

// A teapot of size 5 spans 16 units across: some 136 pixels at 8.5 per unit.
TEST_F(DrawablesTest, TeaPotPictureSitsAtTheCentreAtItsSize) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(Modele::kTeaPot);
    modele.Update();

    const PixelImage image = PixelImage::readBack();
    double cx = 0.0, cy = 0.0;
    ASSERT_TRUE(image.darkCentroid(0, 0, 700, 700, cx, cy));
    EXPECT_NEAR(cx, kHalfWindow, 25.0);
    EXPECT_NEAR(cy, kHalfWindow, 25.0);
    const Bounds bounds = darkBounds(image);
    EXPECT_NEAR(bounds.right - bounds.left, 136, 15);
    EXPECT_LT(bounds.top - bounds.bottom, bounds.right - bounds.left) << "wider than tall";
}

// ---------------------------------------------------------------------------
// Selection.

// Vertices of a draw, in window coordinates, under one fixed transform.
std::vector<FeedbackVertex> feedbackVertices(const std::function<void()>& draw) {
    const SceneFrame frame(1.0 / 50.0);
    return captureFeedback(draw).vertices;
}

void expectSameVertices(const std::vector<FeedbackVertex>& actual,
                        const std::vector<FeedbackVertex>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].x, expected[i].x) << "vertex " << i;
        ASSERT_EQ(actual[i].y, expected[i].y) << "vertex " << i;
        ASSERT_EQ(actual[i].z, expected[i].z) << "vertex " << i;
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

TEST_F(DrawablesTest, DrawModelDrawsTheTeaPotOfSizeFive) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(Modele::kTeaPot);
    const auto drawn = feedbackVertices([&] { RenderingGlobalRoutines::DrawModel(modele); });
    ASSERT_FALSE(drawn.empty());
    expectSameVertices(drawn, feedbackVertices([] { glutWireTeapot(5.0); }));
    expectSameVertices(feedbackVertices([] { RenderingGlobalRoutines::drawTeaPot(5.0); }),
                       feedbackVertices([] { glutWireTeapot(5.0); }));
}

class NothingSelectedTest : public DrawablesTest, public ::testing::WithParamInterface<int> {};

TEST_P(NothingSelectedTest, DrawModelSendsNoGeometry) {
    Modele modele(GlTestContext::kWidth, GlTestContext::kHeight);
    modele.SetSelection(GetParam());
    const Feedback feedback = captureFeedback([&] { RenderingGlobalRoutines::DrawModel(modele); });
    EXPECT_TRUE(feedback.vertices.empty());
}

INSTANTIATE_TEST_SUITE_P(Selections, NothingSelectedTest, ::testing::Values(3, -1, 4, 1 << 30));

// ---------------------------------------------------------------------------
// Points of the loaded scene.

// Fixture coordinates stay within 8 units; at 1/10 they fit the clip volume.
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

    Feedback drawScenePoints() const {
        const SceneFrame frame(kPointScale);
        return captureFeedback([] { RenderingGlobalRoutines::drawScene(); });
    }

    const ScratchFolder mScratch{"viewer-drawables"};
    const std::filesystem::path& mDirectory = mScratch.path();
};

// What the points must be, read from what Assimp returned: one per face index,
// mesh by mesh, face by face.
std::vector<FeedbackVertex> faceIndexPositions(const aiScene& scene) {
    const SceneFrame frame(kPointScale);
    std::vector<FeedbackVertex> positions;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            for (unsigned int i = 0; i < mesh.mFaces[f].mNumIndices; ++i) {
                positions.push_back(frame.toWindow(mesh.mVertices[mesh.mFaces[f].mIndices[i]]));
            }
        }
    }
    return positions;
}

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

struct PointsCase {
    const char* name;
    std::string format;
    std::vector<ModelWriter::Mesh> meshes;
    int points;
};

void PrintTo(const PointsCase& c, std::ostream* os) {
    *os << c.name;
}

class ScenePointsCountTest : public ScenePointsTest,
                             public ::testing::WithParamInterface<PointsCase> {};

TEST_P(ScenePointsCountTest, OnePointPerFaceIndexAtItsVertexPosition) {
    const PointsCase& c = GetParam();
    const aiScene* scene = load(c.meshes, c.format);
    ASSERT_NE(scene, nullptr);
    const std::vector<FeedbackVertex> expected = faceIndexPositions(*scene);
    ASSERT_EQ(static_cast<int>(expected.size()), c.points) << "face indices Assimp returned";

    const Feedback feedback = drawScenePoints();

    EXPECT_EQ(feedback.points, c.points);
    ASSERT_EQ(feedback.vertices.size(), expected.size()) << "nothing but points";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(feedback.vertices[i].x, expected[i].x, 1e-3) << "point " << i;
        EXPECT_NEAR(feedback.vertices[i].y, expected[i].y, 1e-3) << "point " << i;
        EXPECT_NEAR(feedback.vertices[i].z, expected[i].z, 1e-6) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScenePointsCountTest,
    ::testing::Values(
        PointsCase{"OneTriangle3ds", "3ds", {kTriangle}, 3},
        PointsCase{"SharedEdge3ds", "3ds", {kSquare}, 6},
        // PLY keeps vertices shared, so the two corners on the edge go out twice.
        PointsCase{"SharedEdgePly", "ply", {kSquare}, 6},
        PointsCase{"SeveralMeshes3ds", "3ds", {kTriangle, kSquare, kFan}, 18},
        PointsCase{"SeveralMeshesPly", "ply", {kTriangle, kSquare, kFan}, 18},
        PointsCase{"LooseVertexIsNotDrawnPly", "ply", {kTriangleAndLooseVertex}, 3},
        // Assimp's own binary format is the one that gives back a mesh with no
        // faces at all; the others drop it or make a face per vertex.
        PointsCase{"MeshWithoutFacesAssbin", "assbin", {kPointCloud}, 0},
        PointsCase{"FacelessMeshBesideATriangleAssbin", "assbin", {kPointCloud, kTriangle}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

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
    const aiScene* scene = load({kTriangle, kSquare}, "3ds");
    ASSERT_NE(scene, nullptr);
    modele.SetSelection(Modele::kLoadedScene);

    const SceneFrame frame(kPointScale);
    const Feedback feedback = captureFeedback([&] { RenderingGlobalRoutines::DrawModel(modele); });
    EXPECT_EQ(feedback.points, 9);
    EXPECT_EQ(feedback.vertices.size(), faceIndexPositions(*scene).size());
}

} // namespace
