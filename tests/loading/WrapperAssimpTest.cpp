// The loader through the real importer, with model files that ModelWriter makes
// in a scratch folder. The loader and its importer are process-wide, so every
// test loads what it inspects.

#include "loading/WrapperAssimp.h"
#include "CaseTable.h"
#include "ConsoleCapture.h"
#include "FileBytes.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mesh = ModelWriter::Mesh;
using PolygonMesh = ModelWriter::PolygonMesh;

using ViewerFacts::kLoadedLine;

const Mesh kTriangle{
    "tri", {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 10.0f}}, {{0, 1, 2}}};

// Two triangles over four vertices, sharing an edge.
const Mesh kSquare{"square",
                   {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                   {{0, 1, 2}, {0, 2, 3}}};

// Enough faces that a cut through the middle lands inside the mesh data.
Mesh strip(unsigned int triangles) {
    Mesh mesh{"strip", {}, {}};
    for (unsigned int i = 0; i < triangles + 2; ++i) {
        mesh.vertices.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
    }
    for (unsigned int i = 0; i < triangles; ++i) {
        mesh.triangles.push_back({i, i + 1, i + 2});
    }
    return mesh;
}

fs::path write3ds(const fs::path& path, const std::vector<Mesh>& meshes) {
    std::string error;
    if (!ModelWriter::write(meshes, path.string(), "3ds", &error)) {
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
    }
    return path;
}

fs::path writeObj(const fs::path& path, const std::vector<PolygonMesh>& meshes) {
    std::string error;
    if (!ModelWriter::writePolygons(meshes, path.string(), "obj", &error)) {
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
    }
    return path;
}

fs::path writeBytes(const fs::path& path, const std::string& bytes) {
    if (!writeFileBytes(path, bytes)) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

// What the loader printed while loading path.
std::string load(const fs::path& path) {
    const ConsoleCapture out(1);
    WrapperAssimp::getInstance()->rechargeScene(path.string());
    return out.text();
}

const aiScene* currentScene() {
    return WrapperAssimp::getInstance()->getScene();
}

// Each test works in a scratch folder of its own and loads files by their names
// there, as the viewer loads its model by a path relative to its working folder;
// an error line then names the file exactly as the test wrote it.
class WrapperAssimpTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(mScratch.path()); }
    void TearDown() override { fs::current_path(mStartFolder); }

private:
    const ScratchFolder mScratch{"viewer-loader"};
    const fs::path mStartFolder = fs::current_path();
};

// ---------------------------------------------------------------------------
// Good loads.

TEST_F(WrapperAssimpTest, GoodLoadPrintsTheSuccessLineAndKeepsTheScene) {
    EXPECT_EQ(load(write3ds("triangle.3ds", {kTriangle})), kLoadedLine);

    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    ASSERT_EQ(mesh.mNumFaces, 1u);
    EXPECT_EQ(mesh.mNumVertices, 3u);
    ASSERT_EQ(mesh.mFaces[0].mNumIndices, 3u);
    for (unsigned int corner = 0; corner < 3; ++corner) {
        const aiVector3D& loaded = mesh.mVertices[mesh.mFaces[0].mIndices[corner]];
        const ModelWriter::Vertex& written = kTriangle.vertices[corner];
        EXPECT_EQ(loaded, aiVector3D(written.x, written.y, written.z)) << "corner " << corner;
    }
}

TEST_F(WrapperAssimpTest, GoodLoadLeavesSharedVerticesUnjoined) {
    // 3DS gives each face its own vertices; only a join step would bring back four.
    EXPECT_EQ(load(write3ds("square.3ds", {kSquare})), kLoadedLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 2u);
    EXPECT_EQ(scene->mMeshes[0]->mNumVertices, 6u);
}

TEST_F(WrapperAssimpTest, LoadingTheSameFileTwicePrintsTwiceAndKeepsAScene) {
    const fs::path file = write3ds("triangle.3ds", {kTriangle});
    EXPECT_EQ(load(file) + load(file), kLoadedLine + kLoadedLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(WrapperAssimpTest, SecondLoadReplacesTheFirstScene) {
    EXPECT_EQ(load(write3ds("one.3ds", {kTriangle})), kLoadedLine);
    EXPECT_EQ(load(write3ds("two.3ds", {kTriangle, kSquare})), kLoadedLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 2u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces + scene->mMeshes[1]->mNumFaces, 3u);
}

TEST(WrapperAssimpInstance, IsTheSameLoaderEveryTime) {
    WrapperAssimp* first = WrapperAssimp::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WrapperAssimp::getInstance(), first);
    EXPECT_EQ(WrapperAssimp::getInstance(), first);
}

// ---------------------------------------------------------------------------
// Bad input: one line on standard output, no scene, and the loader still works.

std::string garbage(std::size_t size) {
    // A constant seed: the same bytes on every run.
    std::mt19937 random(20240229u); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::string bytes(size, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random() & 0xff); });
    return bytes;
}

fs::path truncated3ds(double keep) {
    const std::string whole = readFileBytes(write3ds("whole.3ds", {strip(200)}));
    return writeBytes(
        "truncated.3ds",
        whole.substr(0, static_cast<std::size_t>(keep * static_cast<double>(whole.size()))));
}

struct BadInput : NamedCase {
    fs::path (*make)(); // makes the input in the working folder, returns its name
    const char* reason; // what the loader prints after ViewerFacts::kLoadError
};

// The loader's line is "erreur : " and then the importer's own reason, word for
// word, since that reason is all a user learns of what is wrong with the file.
// Each such reason below is Assimp 5.2's for that input, read from one run and
// written down. A path that is there but not a regular file must fail before
// anything is read, with the loader's own reason: opening a FIFO blocks until
// something writes to it, and /dev/zero never ends. The 3DS importer checks
// each chunk's stated size against the bytes left, so a cut file fails on its
// first chunk, and random bytes fail the same way.
const BadInput kBadInputs[] = {
    {{"MissingFile"}, [] { return fs::path("absent.3ds"); }, "Unable to open file \"absent.3ds\"."},
    {{"Directory"},
     [] {
         fs::create_directory("folder.3ds");
         return fs::path("folder.3ds");
     },
     "Cannot open \"folder.3ds\": not a regular file"},
    {{"EmptyFile"},
     [] { return writeBytes("empty.3ds", ""); },
     "StreamReader: File is empty or EOF is already reached"},
    {{"UnknownFormat"},
     [] { return writeBytes("notes.txt", "not a model, just words\n"); },
     "No suitable reader found for the file format of file \"notes.txt\"."},
    {{"GarbageBytes"},
     [] { return writeBytes("garbage.3ds", garbage(4096)); },
     "Chunk is too large"},
    {{"Fifo"},
     [] {
         if (mkfifo("fifo.3ds", 0600) != 0) {
             throw std::runtime_error("mkfifo failed");
         }
         return fs::path("fifo.3ds");
     },
     "Cannot open \"fifo.3ds\": not a regular file"},
    {{"EndlessDevice"},
     [] {
         fs::create_symlink("/dev/zero", "zero.3ds");
         return fs::path("zero.3ds");
     },
     "Cannot open \"zero.3ds\": not a regular file"},
    {{"TruncatedToHalf"}, [] { return truncated3ds(0.5); }, "Chunk is too large"},
    {{"TruncatedInTheHeader"}, [] { return truncated3ds(0.01); }, "Chunk is too large"},
};

class WrapperAssimpBadInput : public WrapperAssimpTest,
                              public ::testing::WithParamInterface<BadInput> {};

TEST_P(WrapperAssimpBadInput, PrintsTheImportersErrorOnOneLineAndLeavesNoScene) {
    const fs::path good = write3ds("good.3ds", {kTriangle});
    ASSERT_EQ(load(good), kLoadedLine);
    ASSERT_NE(currentScene(), nullptr);

    EXPECT_EQ(load(GetParam().make()),
              std::string(ViewerFacts::kLoadError) + GetParam().reason + "\n");
    // A failure after a success drops the earlier scene too.
    EXPECT_EQ(currentScene(), nullptr);

    EXPECT_EQ(load(good), kLoadedLine);
    EXPECT_NE(currentScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WrapperAssimpBadInput, ::testing::ValuesIn(kBadInputs),
                         CaseName());

// ---------------------------------------------------------------------------
// The loader's post-processing: triangles, degenerate faces found, one
// primitive type per mesh.

constexpr unsigned int kPoint = aiPrimitiveType_POINT;
constexpr unsigned int kLine = aiPrimitiveType_LINE;
constexpr unsigned int kTriangleType = aiPrimitiveType_TRIANGLE;
// The primitive-type bits, without the n-gon encoding flag that triangulation may set.
constexpr unsigned int kPrimitiveTypeBits = aiPrimitiveType_POINT | aiPrimitiveType_LINE |
                                            aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON;

const std::vector<ModelWriter::Vertex> kPentagon = {{0.0f, 1.0f, 0.0f},
                                                    {-1.0f, 0.3f, 0.0f},
                                                    {-0.6f, -0.8f, 0.0f},
                                                    {0.6f, -0.8f, 0.0f},
                                                    {1.0f, 0.3f, 0.0f}};

// A proper triangle, then one whose corners are the three given: a 3DS file
// with a degenerate face beside a good one.
fs::path write3dsBesideATriangle(const fs::path& path,
                                 const std::vector<ModelWriter::Vertex>& corners) {
    Mesh mesh{path.stem().string(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {3, 4, 5}}};
    mesh.vertices.insert(mesh.vertices.end(), corners.begin(), corners.end());
    return write3ds(path, {mesh});
}

// The models of the cases below, each written in the working folder; its name
// returned. (Functions, not lambdas: clang-format 14 and 19 lay out a lambda
// that holds braced lists differently.)
fs::path writeQuadFace() {
    return writeObj("quad.obj", {{"quad", kSquare.vertices, {{0, 1, 2, 3}}}});
}
fs::path writePentagonFace() {
    return writeObj("pentagon.obj", {{"pentagon", kPentagon, {{0, 1, 2, 3, 4}}}});
}
fs::path writeMixedPrimitives() {
    return writeObj("mixed.obj", {{"mixed", kPentagon, {{0}, {1, 2}, {2, 3, 4}, {0, 4}}}});
}
fs::path writePointsOnly() {
    return writeObj("points.obj", {{"points", kPentagon, {{0}, {1}, {2}, {3}, {4}}}});
}
fs::path writePinchedTriangle() {
    return write3dsBesideATriangle("pinched.3ds", {{2, 2, 2}, {3, 3, 3}, {2, 2, 2}});
}
fs::path writeCollapsedTriangle() {
    return write3dsBesideATriangle("collapsed.3ds", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
}

struct PostProcessingCase : NamedCase {
    fs::path (*make)(); // writes the model in the working folder, returns its name
    std::map<unsigned int, unsigned int> facesByType; // primitive type -> faces
};

const PostProcessingCase kPostProcessingCases[] = {
    {{"QuadFace"}, writeQuadFace, {{kTriangleType, 2}}},
    {{"PentagonFace"}, writePentagonFace, {{kTriangleType, 3}}},
    {{"MixedPrimitivesInOneMesh"},
     writeMixedPrimitives,
     {{kPoint, 1}, {kLine, 2}, {kTriangleType, 1}}},
    {{"PointsOnly"}, writePointsOnly, {{kPoint, 5}}},
    {{"TriangleWithTwoCornersTogether"}, writePinchedTriangle, {{kLine, 1}, {kTriangleType, 1}}},
    {{"TriangleCollapsedToAPoint"}, writeCollapsedTriangle, {{kPoint, 1}, {kTriangleType, 1}}},
};

class WrapperAssimpPostProcessing : public WrapperAssimpTest,
                                    public ::testing::WithParamInterface<PostProcessingCase> {};

TEST_P(WrapperAssimpPostProcessing, GivesOnePrimitiveTypePerMeshWithAtMostThreeIndices) {
    ASSERT_EQ(load(GetParam().make()), kLoadedLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);

    std::map<unsigned int, unsigned int> facesByType;
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        const unsigned int type = mesh.mPrimitiveTypes & kPrimitiveTypeBits;
        ASSERT_EQ(std::bitset<32>(type).count(), 1u) << "mesh " << m << " types " << type;
        // POINT, LINE, TRIANGLE are 1, 2, 4: one, two, three indices.
        const unsigned int indices = type == kTriangleType ? 3u : type;
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            EXPECT_EQ(mesh.mFaces[f].mNumIndices, indices) << "mesh " << m << " face " << f;
        }
        facesByType[type] += mesh.mNumFaces;
    }
    EXPECT_EQ(facesByType, GetParam().facesByType);
    EXPECT_EQ(scene->mNumMeshes, GetParam().facesByType.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WrapperAssimpPostProcessing,
                         ::testing::ValuesIn(kPostProcessingCases), CaseName());

} // namespace
