// The committed model file against the sculpture that the maker builds now, and
// the maker's own promises: meshes that 3DS can hold, no degenerate faces, the
// frame of the viewer's default view, and a face target for stress models.

#include "GreekSculpture.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mesh = ModelWriter::Mesh;

// What the viewer's loader asks of Assimp.
constexpr unsigned int kLoaderSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;
static_assert(kLoaderSteps == 0x18008, "the loader's post-processing steps");

// Where the maker writes by default, relative to its working folder, and the
// committed file in the source tree.
constexpr const char* kModelPath = "fichiers3DS/greek_sculpture.3ds";
const fs::path kCommittedModel = fs::path(VIEWER_SOURCE_DIR) / kModelPath;
constexpr std::size_t kStressFaces = 300000;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Loaded {
    std::unique_ptr<Assimp::Importer> importer = std::make_unique<Assimp::Importer>();
    const aiScene* scene = nullptr;
};

Loaded loadAsTheViewerDoes(const fs::path& path) {
    Loaded loaded;
    loaded.scene = loaded.importer->ReadFile(path.string(), kLoaderSteps);
    return loaded;
}

struct MakerRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the maker from workDir, so that its default output lands there.
MakerRun runMaker(const fs::path& workDir, const std::string& arguments) {
    const ScratchFolder console("viewer-sculpture");
    const fs::path out = console.path() / "out", err = console.path() / "err";
    const std::string command = "cd '" + workDir.string() + "' && '" MAKE_GREEK_SCULPTURE "' " +
                                arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    MakerRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

std::string countsLine(const std::string& output, const GreekSculpture& sculpture) {
    const MeshCounts counts = countMeshes(sculpture.meshes());
    std::ostringstream line;
    line << output << ": detail " << sculpture.detail() << ", " << counts.meshes << " meshes, "
         << counts.vertices << " vertices, " << counts.faces << " faces\n";
    return line.str();
}

bool samePosition(const ModelWriter::Vertex& a, const ModelWriter::Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool near(const aiVector3D& loaded, const ModelWriter::Vertex& built) {
    constexpr float kTolerance = 1e-5f;
    return std::abs(loaded.x - built.x) <= kTolerance &&
           std::abs(loaded.y - built.y) <= kTolerance && std::abs(loaded.z - built.z) <= kTolerance;
}

struct Bounds {
    aiVector3D min{1e30f, 1e30f, 1e30f};
    aiVector3D max{-1e30f, -1e30f, -1e30f};

    void add(const aiVector3D& p) {
        min = aiVector3D(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = aiVector3D(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
};

// ---------------------------------------------------------------------------
// The committed file, read back with the loader's steps.

class CommittedModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sLoaded = new Loaded(loadAsTheViewerDoes(kCommittedModel));
        sExpected = new std::vector<Mesh>(GreekSculpture().meshes());
    }
    static void TearDownTestSuite() {
        delete sLoaded;
        delete sExpected;
    }
    void SetUp() override {
        ASSERT_NE(sLoaded->scene, nullptr) << sLoaded->importer->GetErrorString();
    }

    static const aiScene& scene() { return *sLoaded->scene; }
    static const std::vector<Mesh>& expected() { return *sExpected; }

    static Loaded* sLoaded;
    static std::vector<Mesh>* sExpected;
};

Loaded* CommittedModelTest::sLoaded = nullptr;
std::vector<Mesh>* CommittedModelTest::sExpected = nullptr;

TEST_F(CommittedModelTest, HoldsTheSculpturesMeshesWithTheirFaces) {
    ASSERT_EQ(scene().mNumMeshes, expected().size());
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        SCOPED_TRACE("mesh " + std::to_string(m) + " (" + expected()[m].name + ")");
        EXPECT_EQ(mesh.mNumFaces, expected()[m].triangles.size());
        // The 3DS importer gives every face three vertices of its own.
        EXPECT_EQ(mesh.mNumVertices, 3 * mesh.mNumFaces);
        EXPECT_EQ(mesh.mPrimitiveTypes, static_cast<unsigned int>(aiPrimitiveType_TRIANGLE));
    }
}

TEST_F(CommittedModelTest, KeepsEveryMeshUnderThe3dsVertexLimit) {
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        EXPECT_LT(scene().mMeshes[m]->mNumVertices, GreekSculpture::kMaxVerticesPerMesh)
            << "mesh " << m;
    }
}

TEST_F(CommittedModelTest, StandsUpWithinTheViewersDefaultFrame) {
    Bounds bounds;
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        std::for_each(mesh.mVertices, mesh.mVertices + mesh.mNumVertices,
                      [&](const aiVector3D& p) { bounds.add(p); });
    }
    const float limit = GreekSculpture::kHalfExtent;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(bounds.min[axis], -limit) << "axis " << axis;
        EXPECT_LE(bounds.max[axis], limit) << "axis " << axis;
    }
    // Tall along y, as the viewer's up vector expects: no axis swap on the way.
    const aiVector3D size = bounds.max - bounds.min;
    EXPECT_GT(size.y, 1.5f * limit);
    EXPECT_GT(size.y, 2.0f * size.x);
    EXPECT_GT(size.y, 2.0f * size.z);
}

TEST_F(CommittedModelTest, HoldsTheSculpturesPositionsFaceByFace) {
    ASSERT_EQ(scene().mNumMeshes, expected().size());
    std::size_t mismatches = 0;
    std::string first;
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        const Mesh& built = expected()[m];
        ASSERT_EQ(mesh.mNumFaces, built.triangles.size()) << "mesh " << m;
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            for (unsigned int corner = 0; corner < 3; ++corner) {
                const aiVector3D& loaded = mesh.mVertices[mesh.mFaces[f].mIndices[corner]];
                if (!near(loaded, built.vertices[built.triangles[f][corner]]) &&
                    mismatches++ == 0) {
                    first = "mesh " + std::to_string(m) + " face " + std::to_string(f);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at " << first;
}

// ---------------------------------------------------------------------------
// The maker program.

TEST(GreekSculptureMaker, RewritesTheCommittedFileByteForByte) {
    const ScratchFolder work("viewer-sculpture");
    fs::create_directory(work.path() / "fichiers3DS");
    const MakerRun run = runMaker(work.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, countsLine(kModelPath, GreekSculpture()));
    EXPECT_TRUE(readFile(work.path() / kModelPath) == readFile(kCommittedModel))
        << "the committed model is stale: run make_greek_sculpture from the repository root";
}

TEST(GreekSculptureMaker, WritesAStressModelNearTheFaceTarget) {
    const ScratchFolder work("viewer-sculpture");
    const MakerRun run =
        runMaker(work.path(), "stress.3ds --faces " + std::to_string(kStressFaces));
    ASSERT_EQ(run.status, 0) << run.err;
    const GreekSculpture sculpture = GreekSculpture::withFaceTarget(kStressFaces);
    EXPECT_EQ(run.out, countsLine("stress.3ds", sculpture));

    const Loaded loaded = loadAsTheViewerDoes(work.path() / "stress.3ds");
    ASSERT_NE(loaded.scene, nullptr) << loaded.importer->GetErrorString();
    const auto meshes = sculpture.meshes();
    ASSERT_EQ(loaded.scene->mNumMeshes, meshes.size());
    std::size_t faces = 0;
    for (unsigned int m = 0; m < loaded.scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *loaded.scene->mMeshes[m];
        EXPECT_EQ(mesh.mNumFaces, meshes[m].triangles.size()) << "mesh " << m;
        EXPECT_LT(mesh.mNumVertices, GreekSculpture::kMaxVerticesPerMesh) << "mesh " << m;
        faces += mesh.mNumFaces;
    }
    EXPECT_NEAR(static_cast<double>(faces), static_cast<double>(kStressFaces), 0.1 * kStressFaces);
}

class GreekSculptureMakerArguments : public ::testing::TestWithParam<const char*> {};

TEST_P(GreekSculptureMakerArguments, AreRejectedWithUsageAndNoFile) {
    const ScratchFolder work("viewer-sculpture");
    const MakerRun run = runMaker(work.path(), GetParam());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(work.path()));
}

INSTANTIATE_TEST_SUITE_P(Bad, GreekSculptureMakerArguments,
                         ::testing::Values("--faces", "--faces 0", "--faces -5", "--faces many",
                                           "--faces 12x", "one.3ds two.3ds", "--detail 3"));

// ---------------------------------------------------------------------------
// The sculpture at any detail.

class GreekSculptureAtDetail : public ::testing::TestWithParam<int> {
protected:
    std::vector<Mesh> meshes = GreekSculpture(GetParam()).meshes();
};

TEST_P(GreekSculptureAtDetail, SplitsIntoMeshesThat3dsCanHoldOnceLoaded) {
    ASSERT_FALSE(meshes.empty());
    for (const Mesh& mesh : meshes) {
        EXPECT_GT(mesh.triangles.size(), 0u) << mesh.name;
        EXPECT_LE(mesh.triangles.size(), GreekSculpture::kMaxFacesPerMesh) << mesh.name;
        EXPECT_LT(3 * mesh.triangles.size(), GreekSculpture::kMaxVerticesPerMesh) << mesh.name;
        EXPECT_LT(mesh.vertices.size(), GreekSculpture::kMaxVerticesPerMesh) << mesh.name;
    }
}

// A face with two corners at one position would come back from the loader as a
// line or a point, in a mesh of its own; a vertex no face uses is never drawn.
TEST_P(GreekSculptureAtDetail, HasOnlyProperTrianglesOverUsedVertices) {
    for (const Mesh& mesh : meshes) {
        std::vector<bool> used(mesh.vertices.size(), false);
        std::size_t degenerate = 0, outOfRange = 0;
        for (const ModelWriter::Triangle& triangle : mesh.triangles) {
            if (std::any_of(triangle.begin(), triangle.end(),
                            [&](unsigned int i) { return i >= mesh.vertices.size(); })) {
                ++outOfRange;
                continue;
            }
            const auto& a = mesh.vertices[triangle[0]];
            const auto& b = mesh.vertices[triangle[1]];
            const auto& c = mesh.vertices[triangle[2]];
            degenerate += samePosition(a, b) || samePosition(b, c) || samePosition(a, c);
            for (unsigned int i : triangle) {
                used[i] = true;
            }
        }
        EXPECT_EQ(outOfRange, 0u) << mesh.name;
        EXPECT_EQ(degenerate, 0u) << mesh.name;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << mesh.name;
    }
}

TEST_P(GreekSculptureAtDetail, StaysWithinTheHalfExtent) {
    const float limit = GreekSculpture::kHalfExtent;
    for (const Mesh& mesh : meshes) {
        for (const ModelWriter::Vertex& v : mesh.vertices) {
            ASSERT_TRUE(std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit)
                << mesh.name << " at (" << v.x << ", " << v.y << ", " << v.z << ")";
        }
    }
}

// 1 is the coarsest; 16 makes the stress model, whose parts are split.
INSTANTIATE_TEST_SUITE_P(Details, GreekSculptureAtDetail,
                         ::testing::Values(1, 2, GreekSculpture::kDefaultDetail, 16));

class GreekSculptureFaceTarget : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GreekSculptureFaceTarget, PicksTheDetailClosestToTheTarget) {
    const std::size_t target = GetParam();
    const auto distance = [target](int detail) {
        const double faces =
            static_cast<double>(countMeshes(GreekSculpture(detail).meshes()).faces);
        return std::abs(faces - static_cast<double>(target));
    };
    const int chosen = GreekSculpture::withFaceTarget(target).detail();
    if (chosen > 1) {
        EXPECT_LE(distance(chosen), distance(chosen - 1));
    }
    EXPECT_LE(distance(chosen), distance(chosen + 1));
}

INSTANTIATE_TEST_SUITE_P(Targets, GreekSculptureFaceTarget,
                         ::testing::Values(std::size_t{1}, std::size_t{5000}, std::size_t{20000},
                                           std::size_t{100000}, kStressFaces));

} // namespace
