// The library work of the viewer's start, life and end, and nothing of the
// viewer's own: SDL video with the same GL attribute requests, the same window
// and context, the model file read through Assimp with the same steps, glutInit,
// then waiting for the window to be closed, a second read of the model (the
// viewer builds its second scene model there) and the same teardown. The
// start-up script measures the viewer against it.

#include <GL/freeglut.h>
#include <SDL.h>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 700;
constexpr const char* kTitle = "Mon Application SDL/OpenGL";
constexpr const char* kModelPath = "./fichiers3DS/greek_sculpture.3ds";
constexpr unsigned int kPostProcessSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;

// Built before main, like the viewer's loader: its construction registers
// every Assimp importer and is part of what both programs pay before main.
Assimp::Importer gImporter;

[[noreturn]] void fail(const char* step) {
    std::fprintf(stderr, "bare_viewer: %s: %s\n", step, SDL_GetError());
    SDL_Quit();
    std::exit(EXIT_FAILURE);
}

// Prints the same outcome line as the viewer, which is how the start-up script
// knows that the first load is over.
void readModel() {
    const aiScene* scene = gImporter.ReadFile(kModelPath, kPostProcessSteps);
    // As the viewer's loader does: the importer's freed scratch handed back.
    static_cast<void>(malloc_trim(0));
    if (scene != nullptr) {
        std::printf("Scene uploaded successfully\n");
    } else {
        std::printf("erreur : %s\n", gImporter.GetErrorString());
    }
    std::fflush(stdout);
}

SDL_Window* openWindow() {
    // Refused before SDL_Init, exactly as in the viewer, so the context is SDL's default.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("SDL_Init");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        std::fprintf(stderr, "bare_viewer: needs an X display (DISPLAY)\n");
        SDL_Quit();
        std::exit(EXIT_FAILURE);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(1),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(1), kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        fail("SDL_CreateWindow");
    }
    return window;
}

void waitForClose() {
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    }
}

} // namespace

int main(int argc, char* argv[]) {
    SDL_Window* window = openWindow();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        fail("SDL_GL_CreateContext");
    }
    // As the viewer's loader has it: the area check whose result nothing uses, off.
    gImporter.SetPropertyBool(AI_CONFIG_PP_FD_CHECKAREA, false);
    readModel();
    glutInit(&argc, argv);
    waitForClose();
    readModel();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
