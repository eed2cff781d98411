// The loader through the real importer, with model files that ModelWriter makes
// in a temporary folder. The loader and its importer are process-wide, so every
// test loads what it inspects.

#include "loading/WrapperAssimp.h"
#include "ConsoleCapture.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "loading/RegularFileIOSystem.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mesh = ModelWriter::Mesh;
using PolygonMesh = ModelWriter::PolygonMesh;

constexpr unsigned int kLoaderSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;
const std::string kSuccessLine = "Scene uploaded successfully\n";
const std::string kErrorPrefix = "erreur : ";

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
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

class WrapperAssimpTest : public ::testing::Test {
protected:
    ScratchFolder dir{"viewer-loader"};
};

// ---------------------------------------------------------------------------
// Good loads.

TEST_F(WrapperAssimpTest, GoodLoadPrintsTheSuccessLineAndKeepsTheScene) {
    const fs::path file = write3ds(dir.path() / "triangle.3ds", {kTriangle});
    EXPECT_EQ(load(file), kSuccessLine);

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
    EXPECT_EQ(load(write3ds(dir.path() / "square.3ds", {kSquare})), kSuccessLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 2u);
    EXPECT_EQ(scene->mMeshes[0]->mNumVertices, 6u);
}

TEST_F(WrapperAssimpTest, LoadingTheSameFileTwicePrintsTwiceAndKeepsAScene) {
    const fs::path file = write3ds(dir.path() / "triangle.3ds", {kTriangle});
    EXPECT_EQ(load(file) + load(file), kSuccessLine + kSuccessLine);
    const aiScene* scene = currentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(WrapperAssimpTest, SecondLoadReplacesTheFirstScene) {
    EXPECT_EQ(load(write3ds(dir.path() / "one.3ds", {kTriangle})), kSuccessLine);
    EXPECT_EQ(load(write3ds(dir.path() / "two.3ds", {kTriangle, kSquare})), kSuccessLine);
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

struct BadInput {
    const char* name;
    fs::path (*make)(const fs::path& dir); // returns the path to load
};

void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.name;
}

std::string garbage(std::size_t size) {
    std::mt19937 random(20240229u); // fixed: the same bytes on every run
    std::string bytes(size, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random() & 0xff); });
    return bytes;
}

fs::path truncated3ds(const fs::path& dir, double keep) {
    const std::string whole = readBytes(write3ds(dir / "whole.3ds", {strip(200)}));
    return writeBytes(dir / "truncated.3ds",
                      whole.substr(0, static_cast<std::size_t>(keep * whole.size())));
}

const BadInput kBadInputs[] = {
    {"MissingFile", [](const fs::path& dir) { return dir / "absent.3ds"; }},
    {"Directory",
     [](const fs::path& dir) {
         fs::create_directory(dir / "folder.3ds");
         return dir / "folder.3ds";
     }},
    {"EmptyFile", [](const fs::path& dir) { return writeBytes(dir / "empty.3ds", ""); }},
    {"UnknownFormat",
     [](const fs::path& dir) {
         return writeBytes(dir / "notes.txt", "not a model, just words\n");
     }},
    {"GarbageBytes",
     [](const fs::path& dir) { return writeBytes(dir / "garbage.3ds", garbage(4096)); }},
    {"Fifo",
     [](const fs::path& dir) {
         const fs::path fifo = dir / "fifo.3ds";
         if (mkfifo(fifo.c_str(), 0600) != 0) {
             throw std::runtime_error("mkfifo failed");
         }
         return fifo;
     }},
    {"EndlessDevice",
     [](const fs::path& dir) {
         fs::create_symlink("/dev/zero", dir / "zero.3ds");
         return dir / "zero.3ds";
     }},
    {"TruncatedToHalf", [](const fs::path& dir) { return truncated3ds(dir, 0.5); }},
    {"TruncatedInTheHeader", [](const fs::path& dir) { return truncated3ds(dir, 0.01); }},
};

class WrapperAssimpBadInput : public WrapperAssimpTest,
                              public ::testing::WithParamInterface<BadInput> {};

TEST_P(WrapperAssimpBadInput, PrintsTheImportersErrorOnOneLineAndLeavesNoScene) {
    const fs::path good = write3ds(dir.path() / "good.3ds", {kTriangle});
    ASSERT_EQ(load(good), kSuccessLine);
    ASSERT_NE(currentScene(), nullptr);

    const fs::path bad = GetParam().make(dir.path());
    const std::string printed = load(bad);

    ASSERT_EQ(printed.compare(0, kErrorPrefix.size(), kErrorPrefix), 0) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_GT(printed.size(), kErrorPrefix.size() + 1) << "no error text";
    // The loader reads regular files only, so the reference importer must too:
    // on a FIFO the stock one would block for ever.
    Assimp::Importer reference;
    reference.SetIOHandler(new RegularFileIOSystem());
    ASSERT_EQ(reference.ReadFile(bad.string(), kLoaderSteps), nullptr);
    EXPECT_EQ(printed, kErrorPrefix + reference.GetErrorString() + "\n");
    // A failure after a success drops the earlier scene too.
    EXPECT_EQ(currentScene(), nullptr);

    EXPECT_EQ(load(good), kSuccessLine);
    EXPECT_NE(currentScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WrapperAssimpBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The loader's post-processing: triangles, degenerate faces found, one
// primitive type per mesh.

struct PostProcessingCase {
    const char* name;
    fs::path (*make)(const fs::path& dir);
    std::map<unsigned int, unsigned int> facesByType; // primitive type -> faces
};

void PrintTo(const PostProcessingCase& fixture, std::ostream* os) {
    *os << fixture.name;
}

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

const PostProcessingCase kPostProcessingCases[] = {
    {"QuadFace",
     [](const fs::path& dir) {
         return writeObj(dir / "quad.obj", {{"quad", kSquare.vertices, {{0, 1, 2, 3}}}});
     },
     {{kTriangleType, 2}}},
    {"PentagonFace",
     [](const fs::path& dir) {
         return writeObj(dir / "pentagon.obj", {{"pentagon", kPentagon, {{0, 1, 2, 3, 4}}}});
     },
     {{kTriangleType, 3}}},
    {"MixedPrimitivesInOneMesh",
     [](const fs::path& dir) {
         return writeObj(dir / "mixed.obj",
                         {{"mixed", kPentagon, {{0}, {1, 2}, {2, 3, 4}, {0, 4}}}});
     },
     {{kPoint, 1}, {kLine, 2}, {kTriangleType, 1}}},
    {"PointsOnly",
     [](const fs::path& dir) {
         return writeObj(dir / "points.obj", {{"points", kPentagon, {{0}, {1}, {2}, {3}, {4}}}});
     },
     {{kPoint, 5}}},
    {"TriangleWithTwoCornersTogether",
     [](const fs::path& dir) {
         const Mesh mesh{"pinched",
                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}, {2, 2, 2}},
                         {{0, 1, 2}, {3, 4, 5}}};
         return write3ds(dir / "pinched.3ds", {mesh});
     },
     {{kLine, 1}, {kTriangleType, 1}}},
    {"TriangleCollapsedToAPoint",
     [](const fs::path& dir) {
         const Mesh mesh{"collapsed",
                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
                         {{0, 1, 2}, {3, 4, 5}}};
         return write3ds(dir / "collapsed.3ds", {mesh});
     },
     {{kPoint, 1}, {kTriangleType, 1}}},
};

class WrapperAssimpPostProcessing : public WrapperAssimpTest,
                                    public ::testing::WithParamInterface<PostProcessingCase> {};

TEST_P(WrapperAssimpPostProcessing, GivesOnePrimitiveTypePerMeshWithAtMostThreeIndices) {
    ASSERT_EQ(load(GetParam().make(dir.path())), kSuccessLine);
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
                         ::testing::ValuesIn(kPostProcessingCases),
                         [](const ::testing::TestParamInfo<PostProcessingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
