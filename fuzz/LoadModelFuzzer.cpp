// libFuzzer target over the viewer's model loading path: each input becomes a
// .3ds file that WrapperAssimp loads, and drawScene then sends every face index
// of the loaded scene as a point into a real GL context, as the viewer does.

#include "loading/WrapperAssimp.h"
#include "render/RenderingGlobalRoutines.h"

#include <GL/gl.h>
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Small, so that rasterising a whole model costs little per input.
constexpr int kWindowSize = 64;
// Our model lies within 30 units of the origin; this box puts its points, and
// the seed fixtures', inside the viewport, so they are rasterised, not clipped.
constexpr double kHalfView = 40.0;

std::string gTempDir;
std::string gModelPath;

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "load_model_fuzzer: %s: %s\n", what, detail);
    std::exit(1);
}

// Made once and never destroyed: every input draws into it, and libFuzzer ends
// the process without handing control back.
void createGlContext() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // SDL would fall back to its offscreen driver and no real X context.
        fail("no X display", "set DISPLAY or run under xvfb-run");
    }
    // An X context, not whatever SDL 3 tries first: Wayland, where libwayland
    // complains of a missing XDG_RUNTIME_DIR into the fuzzer's log.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("SDL_Init", SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("viewer fuzz", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         kWindowSize, kWindowSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        fail("SDL_CreateWindow", SDL_GetError());
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        fail("SDL_GL_CreateContext", SDL_GetError());
    }
}

void setUpView() {
    RenderingGlobalRoutines::Init();
    glViewport(0, 0, kWindowSize, kWindowSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, -kHalfView, kHalfView);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void removeTempDir() {
    unlink(gModelPath.c_str());
    rmdir(gTempDir.c_str());
}

// One directory per process, so that parallel jobs (-jobs, -fork) never share a
// file. The .3ds extension steers Assimp to its 3DS importer first.
void makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/viewer-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp", pattern.c_str());
    }
    gTempDir = pattern;
    gModelPath = gTempDir + "/input.3ds";
    if (std::atexit(removeTempDir) != 0) {
        fail("atexit", "cannot register the removal of the temporary folder");
    }
}

// The loader prints one line per load on standard output; libFuzzer reports on
// standard error, which stays.
void silenceStandardOutput() {
    std::fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        fail("redirecting standard output", "/dev/null");
    }
    close(devNull);
}

void writeModelFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(gModelPath.c_str(), "wb");
    if (file == nullptr) {
        fail("cannot write", gModelPath.c_str());
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        fail("cannot write", gModelPath.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    createGlContext();
    setUpView();
    makeTempDir();
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeModelFile(data, size);
    WrapperAssimp::getInstance()->rechargeScene(gModelPath);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderingGlobalRoutines::drawScene();
    // The points are rasterised by the time it returns, not merely queued.
    glFinish();
    return 0;
}
