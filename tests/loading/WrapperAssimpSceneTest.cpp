// The scene the loader makes is the scene Assimp makes with its default
// properties and the same steps: the loader's importer turns FindDegenerates'
// area check off, and that must change nothing. Compared mesh by mesh:
// primitive types, every vertex and every face's indices, on the committed
// model and on fixtures of degenerate triangles, the faces the area check
// looks at.

#include "BuildPaths.h"
#include "CaseTable.h"
#include "ConsoleCapture.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "loading/WrapperAssimp.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mesh = ModelWriter::Mesh;

// aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates.
constexpr unsigned int kViewerSteps = 0x8 | 0x8000 | 0x10000;

// A triangle with a corner on the line through the other two: no area, three
// distinct corners.
const Mesh kFlat{"flat", {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}}, {{0, 1, 2}}};
// Two corners at the same place: a line once the degenerate corner goes.
const Mesh kTwoEqualCorners{
    "two", {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, {4.0f, 0.0f, 1.0f}}, {{0, 1, 2}}};
// All three at one place: a point.
const Mesh kThreeEqualCorners{
    "three", {{5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}}, {{0, 1, 2}}};
// Degenerate triangles among ordinary ones, some far smaller than the rest.
const Mesh kMixed{"mixed",
                  {{0.0f, 0.0f, 0.0f},
                   {10.0f, 0.0f, 0.0f},
                   {0.0f, 10.0f, 0.0f},
                   {3.0f, 3.0f, 3.0f},
                   {3.0f, 3.0f, 3.0f},
                   {1e-4f, 0.0f, 0.0f},
                   {0.0f, 1e-4f, 0.0f},
                   {6.0f, 0.0f, 6.0f}},
                  {{0, 1, 2}, {3, 4, 7}, {3, 3, 3}, {0, 5, 6}, {0, 1, 1}, {1, 2, 7}, {0, 2, 5}}};

// Everything the viewer draws from a scene, as text: a difference shows
// where it is.
std::string describe(const aiScene& scene) {
    std::ostringstream text;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        text << "mesh " << m << " types " << mesh.mPrimitiveTypes << "\n";
        for (unsigned int v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D& p = mesh.mVertices[v];
            text << "  v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            text << "  f";
            for (unsigned int i = 0; i < mesh.mFaces[f].mNumIndices; ++i) {
                text << " " << mesh.mFaces[f].mIndices[i];
            }
            text << "\n";
        }
    }
    return text.str();
}

std::string loadedByTheViewer(const fs::path& model) {
    const ConsoleCapture quiet(1);
    WrapperAssimp::getInstance()->rechargeScene(model.string());
    const aiScene* scene = WrapperAssimp::getInstance()->getScene();
    return scene != nullptr ? describe(*scene) : "no scene";
}

std::string loadedWithAssimpsDefaults(const fs::path& model) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(model.string(), kViewerSteps);
    return scene != nullptr ? describe(*scene) : "no scene";
}

void expectTheSameScene(const fs::path& model) {
    const std::string expected = loadedWithAssimpsDefaults(model);
    ASSERT_NE(expected, "no scene") << model;
    EXPECT_EQ(loadedByTheViewer(model), expected);
}

struct Fixture : NamedCase {
    std::vector<Mesh> meshes;
};

const Fixture kFixtures[] = {
    {{"FlatTriangle"}, {kFlat}},
    {{"TwoEqualCorners"}, {kTwoEqualCorners}},
    {{"ThreeEqualCorners"}, {kThreeEqualCorners}},
    {{"DegenerateAmongOrdinary"}, {kMixed}},
    {{"EveryKindInMeshesOfTheirOwn"}, {kFlat, kTwoEqualCorners, kThreeEqualCorners, kMixed}},
};

class SameSceneAsAssimpsDefaults : public ::testing::TestWithParam<Fixture> {};

TEST_P(SameSceneAsAssimpsDefaults, ForDegenerateTriangles) {
    ScratchFolder scratch("viewer-degenerates");
    const fs::path model = scratch.path() / "model.3ds";
    std::string error;
    ASSERT_TRUE(ModelWriter::write(GetParam().meshes, model.string(), "3ds", &error)) << error;
    expectTheSameScene(model);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SameSceneAsAssimpsDefaults, ::testing::ValuesIn(kFixtures),
                         CaseName());

TEST(SameSceneAsAssimpsDefaultsForTheModel, TheCommittedOne) {
    expectTheSameScene(fs::path(BuildPaths::sourceDir()) / "fichiers3DS" / "greek_sculpture.3ds");
}

} // namespace
