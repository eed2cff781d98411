// One frame of each scene, drawn by the viewer (BM_Frame) and by the bare GL calls
// of the same frame (BM_RawFrame), each followed by glFinish so that the time is
// the whole of the GL work, not just its queueing. The allocs counter is the
// number of heap allocations the process made per frame, on every thread.
// Before anything is measured, each yardstick is checked to draw exactly the
// viewer's frame.

#include "AllocationCounter.h"
#include "BenchWindow.h"
#include "FrameCheck.h"
#include "RawFrame.h"

#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/gl.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr const char* kModelPath = "./fichiers3DS/greek_sculpture.3ds";
// The loader's own steps, so that the yardstick walks the very same faces.
constexpr unsigned int kPostProcessSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;

std::unique_ptr<Modele> gModele;
std::unique_ptr<RawFrame> gRawFrame;

// The first frame happens outside the measure: it warms up llvmpipe and the
// caches for this case. Like every frame here, it leaves the viewport and the
// projection alone. The viewer applies them once, in its first frame of the
// start-up check, and its display is never marked again; RawFrame::setUp
// applies them each time a raw case runs. Only the loop is timed and only its
// allocations are counted.
template <typename DrawFrame> void measureFrames(benchmark::State& state, DrawFrame drawFrame) {
    drawFrame();
    glFinish();
    const std::uint64_t before = AllocationCounter::allocations();
    for (auto _ : state) {
        drawFrame();
        glFinish();
    }
    const std::uint64_t after = AllocationCounter::allocations();
    state.counters["allocs"] =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
}

bool pointsMissing(benchmark::State& state, const aiScene* scene) {
    if (scene != nullptr) {
        return false;
    }
    state.SkipWithError("no model loaded: run from the repository root, where fichiers3DS/ is");
    return true;
}

void frame(benchmark::State& state, int selection) {
    if (selection == Modele::kLoadedScene &&
        pointsMissing(state, WrapperAssimp::getInstance()->getScene())) {
        return;
    }
    gModele->SetSelection(selection);
    measureFrames(state, [] { gModele->Update(); });
}

void rawSolarSystem(benchmark::State& state) {
    RawFrame::setUp();
    measureFrames(state, [] { gRawFrame->solarSystem(); });
}

void rawTeaPot(benchmark::State& state) {
    RawFrame::setUp();
    measureFrames(state, [] { gRawFrame->teaPot(); });
}

void rawPoints(benchmark::State& state, const aiScene* scene) {
    if (pointsMissing(state, scene)) {
        return;
    }
    RawFrame::setUp();
    measureFrames(state, [] { gRawFrame->points(); });
}

// Each viewer case next to its yardstick, so that both run under the same
// conditions in every run.
void registerBenchmarks(const aiScene* rawScene) {
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
    };
    configure(benchmark::RegisterBenchmark("BM_Frame/solar", frame, Modele::kSolarSystem));
    configure(benchmark::RegisterBenchmark("BM_RawFrame/solar", rawSolarSystem));
    configure(benchmark::RegisterBenchmark("BM_Frame/teapot", frame, Modele::kTeaPot));
    configure(benchmark::RegisterBenchmark("BM_RawFrame/teapot", rawTeaPot));
    configure(benchmark::RegisterBenchmark("BM_Frame/points", frame, Modele::kLoadedScene));
    configure(benchmark::RegisterBenchmark("BM_RawFrame/points", rawPoints, rawScene));
}

// A build in which the replacement allocator is not the one in use (another
// allocator interposed, a sanitizer) would report zero allocations everywhere.
bool countsAllocations() {
    // Called through volatile pointers, so that the compiler cannot drop the pairs.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* (*volatile allocateObject)(std::size_t) = ::operator new;
    const std::uint64_t before = AllocationCounter::allocations();
    std::free(allocate(16));
    ::operator delete(allocateObject(16));
    return AllocationCounter::allocations() - before == 2;
}

// Both sides start at angle 0, so the solar system must be checked first, while
// each has drawn exactly one frame.
bool yardstickIsFaithful() {
    struct Case {
        const char* scene;
        int selection;
        void (RawFrame::*draw)();
    };
    const Case cases[] = {{"solar", Modele::kSolarSystem, &RawFrame::solarSystem},
                          {"teapot", Modele::kTeaPot, &RawFrame::teaPot},
                          {"points", Modele::kLoadedScene, &RawFrame::points}};
    for (const Case& c : cases) {
        const auto viewerFrame = [&c] {
            gModele->SetSelection(c.selection);
            gModele->Update();
        };
        const auto rawFrame = [&c] {
            RawFrame::setUp();
            (gRawFrame.get()->*c.draw)();
        };
        if (!FrameCheck::drawsTheSame(viewerFrame, rawFrame)) {
            std::fprintf(stderr, "viewer_bench: BM_RawFrame/%s does not draw the viewer's frame\n",
                         c.scene);
            return false;
        }
    }
    return true;
}

std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

unsigned long pointCount(const aiScene* scene) {
    unsigned long points = 0;
    for (unsigned int m = 0; scene != nullptr && m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            points += mesh.mFaces[f].mNumIndices;
        }
    }
    return points;
}

void describeMachine(const aiScene* rawScene) {
    benchmark::AddCustomContext("gl_renderer", BenchWindow::glRenderer());
    benchmark::AddCustomContext("gl_version", BenchWindow::glVersion());
    benchmark::AddCustomContext("cpu_model", cpuModel());
    benchmark::AddCustomContext("points_per_frame", std::to_string(pointCount(rawScene)));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!countsAllocations()) {
        std::fprintf(stderr, "viewer_bench: the allocation counter does not see allocations\n");
        return 1;
    }
    BenchWindow::open();
    gModele = std::make_unique<Modele>(BenchWindow::kWidth, BenchWindow::kHeight);
    Assimp::Importer rawImporter;
    const aiScene* rawScene = rawImporter.ReadFile(kModelPath, kPostProcessSteps);
    gRawFrame = std::make_unique<RawFrame>(rawScene);
    if (!yardstickIsFaithful()) {
        return 1;
    }

    describeMachine(rawScene);
    registerBenchmarks(rawScene);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    gRawFrame.reset();
    gModele.reset();
    BenchWindow::close();
    return 0;
}
