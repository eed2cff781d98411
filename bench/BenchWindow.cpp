#include "BenchWindow.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;

[[noreturn]] void fail(const char* step) {
    std::fprintf(stderr, "viewer_bench: %s: %s\n", step, SDL_GetError());
    std::exit(EXIT_FAILURE);
}

// SDL falls back to an invisible driver without a display; figures measured
// there would not be the viewer's.
void requireX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        std::fprintf(stderr, "viewer_bench: needs an X display (DISPLAY), SDL chose '%s'\n",
                     driver != nullptr ? driver : "none");
        std::exit(EXIT_FAILURE);
    }
}

std::string glString(GLenum name) {
    // GL hands its strings out as const GLubyte*.
    const auto* text =
        reinterpret_cast<const char*>(glGetString(name)); // NOLINT(*-reinterpret-cast)
    return text != nullptr ? text : "unknown";
}

} // namespace

void BenchWindow::open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("SDL_Init");
    }
    requireX11();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gWindow = SDL_CreateWindow("viewer_bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (gWindow == nullptr) {
        fail("SDL_CreateWindow");
    }
    gContext = SDL_GL_CreateContext(gWindow);
    if (gContext == nullptr) {
        fail("SDL_GL_CreateContext");
    }
    // The command line belongs to Google Benchmark; GLUT gets only a name.
    int argc = 1;
    char name[] = "viewer_bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
}

void BenchWindow::close() {
    SDL_GL_DeleteContext(gContext);
    SDL_DestroyWindow(gWindow);
    SDL_Quit();
}

std::string BenchWindow::glRenderer() {
    return glString(GL_RENDERER);
}

std::string BenchWindow::glVersion() {
    return glString(GL_VERSION);
}
