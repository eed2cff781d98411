// The committed model file against the sculpture that the maker builds now, and
// the maker's own promises: meshes that 3DS can hold, no degenerate faces, the
// frame of the viewer's default view, and a face target for stress models.

#include "GreekSculpture.h"
#include "BuildPaths.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mesh = ModelWriter::Mesh;

// What the viewer's loader asks of Assimp.
constexpr unsigned int kLoaderSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;
static_assert(kLoaderSteps == 0x18008, "the loader's post-processing steps");

// The maker writes the viewer's model file by default, relative to its working
// folder; the committed one is in the source tree.
const fs::path kCommittedModel = fs::path(BuildPaths::sourceDir()) / ViewerFacts::kModelPath;

// 3DS counts a mesh's vertices in 16 bits, and Assimp's 3DS importer gives each
// face three vertices of its own: every mesh stays under this both in the file
// and once loaded.
constexpr std::size_t kVertexLimit = 65535;
// The sculpture lies within 30 units of the origin on every axis: the viewer's
// default view, from 5400 units away through an opening of 0.8727 degrees (the
// radians of 50 degrees, which gluPerspective reads as degrees), shows
// 5400 * tan(0.8727 / 2 degrees) = 41.1 units of half-height at the origin.
constexpr float kHalfExtent = 30.0f;

constexpr std::size_t kStressFaces = 300000;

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
    const fs::path out = console.path() / "out";
    const fs::path err = console.path() / "err";
    const std::string command = "cd '" + workDir.string() + "' && '" +
                                BuildPaths::makeGreekSculpture() + "' " + arguments + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    // The case table gives each run's arguments as one shell line.
    const int raw = std::system(command.c_str()); // NOLINT(cert-env33-c): runs that shell line
    MakerRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFileBytes(out);
    run.err = readFileBytes(err);
    return run;
}

bool samePosition(const ModelWriter::Vertex& a, const ModelWriter::Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// 3DS keeps a vertex as three 32-bit floats and the 3DS importer hands them on
// as read, so a position comes back bit for bit as the maker built it.
bool samePosition(const aiVector3D& loaded, const ModelWriter::Vertex& built) {
    return loaded.x == built.x && loaded.y == built.y && loaded.z == built.z;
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

// How many faces the maker gives each part at a detail d, worked out from how
// it builds them. A box whose sides are x, y and z cells has 4(xy + yz + zx)
// faces, a side of length L having lround(0.2 d L) cells. A turned part of n
// profile points and s segments has 2s(n - 1), and the amphora s more for the
// fan that closes its foot; a handle of p path points and s segments has
// 2s(p - 1). Base and capital have n = 3d + 1 and the shaft n = 6d + 1, all
// three s = 20d; the amphora n = 12d + 1 and s = 16d; a handle p = 8d + 1 and
// s = 3d. With the boxes apart, that is 960 d^2 + 16 d.
struct MeshFaces {
    const char* part;
    unsigned int faces;
};

// The committed model, at detail 4, in the file's order: one mesh per part.
const MeshFaces kCommittedMeshes[] = {
    {"plinth", 2100},  // 26 x 2.5 x 26 units, 21 x 2 x 21 cells
    {"step", 1428},    // 21 x 2.5 x 21 units, 17 x 2 x 17 cells
    {"base", 1920},    // n = 13, s = 80
    {"shaft", 3840},   // n = 25, s = 80
    {"capital", 1920}, // n = 13, s = 80
    {"abacus", 672},   // 15.2 x 1.4 x 15.2 units, 12 x 1 x 12 cells
    {"amphora", 6208}, // n = 49, s = 64: 6144 + 64
    {"handleE", 768},  // p = 33, s = 12
    {"handleW", 768},
};

class CommittedModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sLoaded = new Loaded(loadAsTheViewerDoes(kCommittedModel));
        sBuilt = new std::vector<Mesh>(GreekSculpture().meshes());
    }
    static void TearDownTestSuite() {
        delete sLoaded;
        delete sBuilt;
    }
    void SetUp() override {
        ASSERT_NE(sLoaded->scene, nullptr) << sLoaded->importer->GetErrorString();
    }

    static const aiScene& scene() { return *sLoaded->scene; }
    // What the maker builds now.
    static const std::vector<Mesh>& built() { return *sBuilt; }

    static Loaded* sLoaded;
    static std::vector<Mesh>* sBuilt;
};

Loaded* CommittedModelTest::sLoaded = nullptr;
std::vector<Mesh>* CommittedModelTest::sBuilt = nullptr;

TEST_F(CommittedModelTest, HoldsTheSculpturesMeshesWithTheirFaces) {
    ASSERT_EQ(scene().mNumMeshes, std::size(kCommittedMeshes));
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        SCOPED_TRACE("mesh " + std::to_string(m) + " (" + kCommittedMeshes[m].part + ")");
        EXPECT_EQ(mesh.mNumFaces, kCommittedMeshes[m].faces);
        // The 3DS importer gives every face three vertices of its own.
        EXPECT_EQ(mesh.mNumVertices, 3 * mesh.mNumFaces);
        EXPECT_EQ(mesh.mPrimitiveTypes, static_cast<unsigned int>(aiPrimitiveType_TRIANGLE));
    }
}

TEST_F(CommittedModelTest, KeepsEveryMeshUnderThe3dsVertexLimit) {
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        EXPECT_LT(scene().mMeshes[m]->mNumVertices, kVertexLimit) << "mesh " << m;
    }
}

TEST_F(CommittedModelTest, StandsUpWithinTheViewersDefaultFrame) {
    Bounds bounds;
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        std::for_each(mesh.mVertices, mesh.mVertices + mesh.mNumVertices,
                      [&](const aiVector3D& p) { bounds.add(p); });
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(bounds.min[axis], -kHalfExtent) << "axis " << axis;
        EXPECT_LE(bounds.max[axis], kHalfExtent) << "axis " << axis;
    }
    // Tall along y, as the viewer's up vector expects: no axis swap on the way.
    const aiVector3D size = bounds.max - bounds.min;
    EXPECT_GT(size.y, 1.5f * kHalfExtent);
    EXPECT_GT(size.y, 2.0f * size.x);
    EXPECT_GT(size.y, 2.0f * size.z);
}

TEST_F(CommittedModelTest, HoldsTheSculpturesPositionsFaceByFace) {
    ASSERT_EQ(scene().mNumMeshes, built().size());
    std::size_t mismatches = 0;
    std::string first;
    for (unsigned int m = 0; m < scene().mNumMeshes; ++m) {
        const aiMesh& mesh = *scene().mMeshes[m];
        const Mesh& part = built()[m];
        ASSERT_EQ(mesh.mNumFaces, part.triangles.size()) << "mesh " << m;
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            for (unsigned int corner = 0; corner < 3; ++corner) {
                const aiVector3D& loaded = mesh.mVertices[mesh.mFaces[f].mIndices[corner]];
                if (!samePosition(loaded, part.vertices[part.triangles[f][corner]]) &&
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
    // The faces of kCommittedMeshes; the vertices are each part's own, shared
    // between its faces: (x + 1)(y + 1)(z + 1) - (x - 1)(y - 1)(z - 1) points on
    // a box's lattice, 1052 + 716 + 338; ns for a turned part and one more at the
    // amphora's foot, 1040 + 2000 + 1040 + 3137; ps for a handle, 2 x 396.
    EXPECT_EQ(run.out, std::string(ViewerFacts::kModelPath) +
                           ": detail 4, 9 meshes, 10115 vertices, 19624 faces\n");
    EXPECT_TRUE(readFileBytes(work.path() / ViewerFacts::kModelPath) ==
                readFileBytes(kCommittedModel))
        << "the committed model is stale: run make_greek_sculpture from the repository root";
}

// The stress model, detail 16 (see kFaceTargets), counted as kCommittedMeshes
// is: 960 d^2 + 16 d = 246016 faces for the turned parts and handles, and 32868,
// 22244 and 11172 for boxes of 83 x 8 x 83, 67 x 8 x 67 and 49 x 4 x 49 cells.
// A part of more than 21844 faces (a third of the vertex limit) is cut into
// pieces of 21844 in the order of its faces, the last one taking the rest.
const unsigned int kStressMeshFaces[] = {
    21844, 11024,               // plinth
    21844, 400,                 // step
    21844, 8876,                // base, 2 x 320 x 48
    21844, 21844, 17752,        // shaft, 2 x 320 x 96
    21844, 8876,                // capital
    11172,                      // abacus
    21844, 21844, 21844, 21844, // amphora, 2 x 256 x 192 + 256,
    11184,                      //   its last piece with the foot's fan
    12288, 12288,               // handles, 2 x 48 x 128
};

TEST(GreekSculptureMaker, WritesAStressModelNearTheFaceTarget) {
    const ScratchFolder work("viewer-sculpture");
    const MakerRun run =
        runMaker(work.path(), "stress.3ds --faces " + std::to_string(kStressFaces));
    ASSERT_EQ(run.status, 0) << run.err;
    // 19 meshes of 312300 faces. The vertices are the parts' own, 157341, as
    // for the committed model, and 3108 more that a cut puts in both pieces
    // around it: s + 2 for a cut between two quads of a turned part of s
    // segments (322 at 320, four cuts; 258 at 256, four), the amphora's bottom
    // ring again in the piece with the fan (256), and the lattice points along
    // the plinth's cut (466) and the step's (66).
    EXPECT_EQ(run.out, "stress.3ds: detail 16, 19 meshes, 160449 vertices, 312300 faces\n");

    const Loaded loaded = loadAsTheViewerDoes(work.path() / "stress.3ds");
    ASSERT_NE(loaded.scene, nullptr) << loaded.importer->GetErrorString();
    ASSERT_EQ(loaded.scene->mNumMeshes, std::size(kStressMeshFaces));
    for (unsigned int m = 0; m < loaded.scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *loaded.scene->mMeshes[m];
        EXPECT_EQ(mesh.mNumFaces, kStressMeshFaces[m]) << "mesh " << m;
        EXPECT_LT(mesh.mNumVertices, kVertexLimit) << "mesh " << m;
    }
}

struct BadArguments : NamedCase {
    const char* arguments;
};

const BadArguments kBadArguments[] = {
    {{"FacesWithoutANumber"}, "--faces"}, {{"NoFaces"}, "--faces 0"},
    {{"NegativeFaces"}, "--faces -5"},    {{"FacesInWords"}, "--faces many"},
    {{"FacesWithATail"}, "--faces 12x"},  {{"TwoOutputs"}, "one.3ds two.3ds"},
    {{"UnknownOption"}, "--detail 3"},
};

class GreekSculptureMakerArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(GreekSculptureMakerArguments, AreRejectedWithUsageAndNoFile) {
    const ScratchFolder work("viewer-sculpture");
    const MakerRun run = runMaker(work.path(), GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("usage: ") + BuildPaths::makeGreekSculpture() +
                           " [OUTPUT.3ds] [--faces N]\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(work.path()));
}

INSTANTIATE_TEST_SUITE_P(Bad, GreekSculptureMakerArguments, ::testing::ValuesIn(kBadArguments),
                         CaseName());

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
        EXPECT_LT(3 * mesh.triangles.size(), kVertexLimit) << mesh.name;
        EXPECT_LT(mesh.vertices.size(), kVertexLimit) << mesh.name;
    }
}

// A face with two corners at one position would come back from the loader as a
// line or a point, in a mesh of its own; a vertex no face uses is never drawn.
TEST_P(GreekSculptureAtDetail, HasOnlyProperTrianglesOverUsedVertices) {
    for (const Mesh& mesh : meshes) {
        std::vector<bool> used(mesh.vertices.size(), false);
        std::size_t degenerate = 0;
        std::size_t outOfRange = 0;
        for (const ModelWriter::Triangle& triangle : mesh.triangles) {
            if (std::any_of(triangle.begin(), triangle.end(),
                            [&](unsigned int i) { return i >= mesh.vertices.size(); })) {
                ++outOfRange;
                continue;
            }
            const auto& a = mesh.vertices[triangle[0]];
            const auto& b = mesh.vertices[triangle[1]];
            const auto& c = mesh.vertices[triangle[2]];
            if (samePosition(a, b) || samePosition(b, c) || samePosition(a, c)) {
                ++degenerate;
            }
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
    for (const Mesh& mesh : meshes) {
        for (const ModelWriter::Vertex& v : mesh.vertices) {
            ASSERT_TRUE(std::abs(v.x) <= kHalfExtent && std::abs(v.y) <= kHalfExtent &&
                        std::abs(v.z) <= kHalfExtent)
                << mesh.name << " at (" << v.x << ", " << v.y << ", " << v.z << ")";
        }
    }
}

// 1 is the coarsest, 4 the committed model's; 16 makes the stress model, whose
// parts are cut.
INSTANTIATE_TEST_SUITE_P(Details, GreekSculptureAtDetail, ::testing::Values(1, 2, 4, 16));

struct FaceTarget : NamedCase {
    std::size_t target;
    int detail;        // the one whose faces come closest
    std::size_t faces; // its faces, counted as for kCommittedMeshes
};

const FaceTarget kFaceTargets[] = {
    {{"OneFace"}, 1, 1, 1272},                   // the coarsest has the fewest
    {{"FiveThousand"}, 5000, 2, 4864},           // 11248 at 3
    {{"TwentyThousand"}, 20000, 4, 19624},       // 11248 at 3, 30696 at 5
    {{"HundredThousand"}, 100000, 9, 99480},     // 78368 at 8, 122112 at 10
    {{"StressModel"}, kStressFaces, 16, 312300}, // 275412 at 15, 353196 at 17
};

class GreekSculptureFaceTarget : public ::testing::TestWithParam<FaceTarget> {};

TEST_P(GreekSculptureFaceTarget, PicksTheDetailClosestToTheTarget) {
    const GreekSculpture sculpture = GreekSculpture::withFaceTarget(GetParam().target);
    EXPECT_EQ(sculpture.detail(), GetParam().detail);
    std::size_t faces = 0;
    for (const Mesh& mesh : sculpture.meshes()) {
        faces += mesh.triangles.size();
    }
    EXPECT_EQ(faces, GetParam().faces);
}

INSTANTIATE_TEST_SUITE_P(Targets, GreekSculptureFaceTarget, ::testing::ValuesIn(kFaceTargets),
                         CaseName());

} // namespace
