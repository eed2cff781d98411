// A model of a million triangles, drawn as the viewer's points scene by its own
// frame (Modele::Update) in a real Mesa context: one frame sends every point,
// one per face index, and frame after frame the heap stays where the first few
// frames left it. That the program gets through its frames and ends within its
// CTest timeout is the rest of the claim.
#include "GlTestContext.h"
#include "GreekSculpture.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIEWER_ASAN_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VIEWER_ASAN_HEAP 1
#endif
#if defined(VIEWER_ASAN_HEAP) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#elif defined(VIEWER_ASAN_HEAP)
// GCC's runtime has the function, but GCC installs no header declaring it.
extern "C" std::size_t
__sanitizer_get_current_allocated_bytes(); // NOLINT(bugprone-reserved-identifier)
#endif

namespace {

// GreekSculpture::withFaceTarget(1000000) is the sculpture of 1,027,932 faces
// in 51 meshes: the detail closest to a million.
constexpr std::size_t kFaceTarget = 1000000;
constexpr std::size_t kSculptureFaces = 1027932;
// One point per face index: 3 x 1,027,932 = 3,083,796.
constexpr std::size_t kSculpturePoints = 3 * kSculptureFaces;

// Bytes of heap in use by the whole process, whichever thread allocated them.
// glibc's mallinfo2 sums every arena, mapped blocks included. AddressSanitizer
// puts its own allocator in glibc's place, whose count mallinfo2 never sees.
std::size_t heapInUse() {
#if defined(VIEWER_ASAN_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The shared capture's buffer has room for about a million points; this model
// sends three. Room for a few more than expected lets a surplus be counted
// rather than overflow the buffer.
constexpr std::size_t kFeedbackFloatsPerPoint = 4; // GL_POINT_TOKEN, x, y, z
constexpr std::size_t kSparePoints = 1024;

template <typename Draw> Feedback capturePointsFeedback(std::size_t expectedPoints, Draw draw) {
    std::vector<float> buffer(kFeedbackFloatsPerPoint * (expectedPoints + kSparePoints));
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int floats = endFeedback();
    return parseFeedback(buffer, floats);
}

struct LoadedCounts {
    std::size_t faces = 0;
    std::size_t faceIndices = 0;
};

LoadedCounts countLoaded(const aiScene& scene) {
    LoadedCounts counts;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        counts.faces += mesh.mNumFaces;
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            counts.faceIndices += mesh.mFaces[f].mNumIndices;
        }
    }
    return counts;
}

class LargeModelPointsTest : public ::testing::Test {
protected:
    // Writing and loading take a few seconds each: once for the program.
    static void SetUpTestSuite() {
        // Building a Modele loads the committed model's path, which would
        // replace the sculpture: it is built first.
        sModele = std::make_unique<Modele>(GlTestContext::kWidth, GlTestContext::kHeight);
        sModele->SetSelection(Modele::kLoadedScene);
        const std::vector<ModelWriter::Mesh> meshes =
            GreekSculpture::withFaceTarget(kFaceTarget).meshes();
        sWrittenFaces = countMeshes(meshes).faces;
        const ScratchFolder scratch("viewer-large-model");
        const std::string path = scratch.file("sculpture.3ds");
        if (ModelWriter::write(meshes, path, "3ds", &sWriteError)) {
            WrapperAssimp::getInstance()->rechargeScene(path);
        }
    }

    static void TearDownTestSuite() { sModele.reset(); }

    void SetUp() override {
        ASSERT_EQ(sWrittenFaces, kSculptureFaces) << "the sculpture made for the face target";
        ASSERT_TRUE(sWriteError.empty()) << sWriteError;
        ASSERT_NE(scene(), nullptr) << "the sculpture did not load";
    }

    static const aiScene* scene() { return WrapperAssimp::getInstance()->getScene(); }

    // glFinish: the frame's rasterising is over, and its memory with it.
    static void drawFrame() {
        sModele->Update();
        glFinish();
    }

    static std::unique_ptr<Modele> sModele;
    static std::size_t sWrittenFaces;
    static std::string sWriteError;
};

std::unique_ptr<Modele> LargeModelPointsTest::sModele;
std::size_t LargeModelPointsTest::sWrittenFaces = 0;
std::string LargeModelPointsTest::sWriteError;

TEST_F(LargeModelPointsTest, AMillionTriangleModelDrawsEveryPoint) {
    const LoadedCounts loaded = countLoaded(*scene());
    ASSERT_EQ(loaded.faces, kSculptureFaces);
    ASSERT_EQ(loaded.faceIndices, kSculpturePoints) << "every face still a triangle";

    const Feedback feedback = capturePointsFeedback(kSculpturePoints, [] { sModele->Update(); });

    EXPECT_EQ(static_cast<std::size_t>(feedback.points), kSculpturePoints);
    EXPECT_EQ(feedback.vertices.size(), kSculpturePoints) << "nothing but points";
}

// The first frame applies the viewport and the projection; by the third,
// llvmpipe has the shaders and the scene blocks a frame of this model needs.
constexpr int kWarmUpFrames = 3;
constexpr int kMeasuredFrames = 10;

// What Mesa itself does to the heap, read after each of 30 frames (ctest runs
// llvmpipe without rasterizer threads, see CMakeLists.txt): llvmpipe bins the
// points into blocks it asks malloc for 65,552 bytes at a time, and how many
// it still holds after a frame changes as the three million points fall
// differently into them. About one reading in four is a block above or below
// the one after the warm-up, and a warm-up that ended a block low could see
// readings two blocks higher. Besides that, glibc's count crept by at most
// 4.4 KB over the 30 frames with three programs sharing two CPUs, and ASan's
// not at all. So two blocks and 8 KiB: 139,296 bytes. Every reading is held to
// it, not just the last, so that a frame ending a block low hides nothing:
// with the readings seen, a leak of 16 KB a frame fails within ten frames.
// Anything leaked per face or per point is megabytes a frame, and 400 bytes
// per mesh (51 meshes) is more than that already.
constexpr std::size_t kSceneBlockBytes = 65552;
constexpr std::size_t kCreepBytes = 8192; // 8 KiB
constexpr std::size_t kHeapSlackBytes = 2 * kSceneBlockBytes + kCreepBytes;

std::string describeReadings(std::size_t warm, const std::vector<std::size_t>& readings) {
    std::ostringstream text;
    text << "heap after the warm-up " << warm << " bytes; after each measured frame:";
    for (const std::size_t reading : readings) {
        text << ' ' << std::showpos
             << static_cast<long long>(reading) - static_cast<long long>(warm) << std::noshowpos;
    }
    return text.str();
}

TEST_F(LargeModelPointsTest, DrawingItAgainAndAgainHoldsNoMoreHeap) {
    const char* rasterizerThreads = std::getenv("LP_NUM_THREADS");
    ASSERT_STREQ(rasterizerThreads, "0")
        << "llvmpipe's rasterizer threads make it keep more or fewer binned scenes of about 37 MB "
           "from one run to the next; ctest runs this program with LP_NUM_THREADS=0";
    for (int i = 0; i < kWarmUpFrames; ++i) {
        drawFrame();
    }
    std::vector<std::size_t> readings;
    readings.reserve(kMeasuredFrames);
    const std::size_t warm = heapInUse();
    for (int i = 0; i < kMeasuredFrames; ++i) {
        drawFrame();
        readings.push_back(heapInUse());
    }

    const std::size_t highest = *std::max_element(readings.begin(), readings.end());
    EXPECT_LE(highest, warm + kHeapSlackBytes) << describeReadings(warm, readings);
}

} // namespace
