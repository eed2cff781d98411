// Takes the README's picture of the scene that no key selects, the model file's
// vertices as points: model_points_picture [FOLDER]
// It does what the viewer does before its event loop, with the viewer's own
// code: the window and GL context (WindowManager), glutInit, then a 700 x 700
// Modele built in the source tree, so that it loads the model file from
// fichiers3DS/ as the viewer does from its working folder. Then it selects the
// loaded scene (selection 2), draws one frame with Modele::Update, as a key
// press would, and writes the back buffer to FOLDER/model-points.png. The
// camera is the one the viewer starts with. FOLDER defaults to the source
// tree's docs/. The window goes on DISPLAY, or on a private Xvfb when there is
// none. The picture is written only if it is a white frame with black points,
// and the same picture always makes the same bytes. Exits non-zero on any failure.

#include "BuildPaths.h"
#include "TestDisplay.h"
#include "app/WindowManager.h"
#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 700; // the viewer's window, width and height

// The frame just drawn, as GL gives it: RGB, bottom row first.
std::vector<std::uint8_t> readBackBuffer() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSize) * kSize * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// What the README says the picture shows: the white clear colour and, drawn in
// black, at least one of the model's points.
void requirePoints(const std::vector<std::uint8_t>& rgb) {
    std::size_t black = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const bool isBlack = rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
        const bool isWhite = rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255;
        if (!isBlack && !isWhite) {
            throw std::runtime_error("the frame has a pixel neither black nor white");
        }
        black += isBlack ? 1 : 0;
    }
    if (black == 0) {
        throw std::runtime_error("the frame shows no point");
    }
}

// libpng's simplified API writes no time stamp, so unchanged pixels give an
// unchanged file. A negative row stride tells it the rows are bottom first.
void writePng(const std::vector<std::uint8_t>& rgb, const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), -kSize * 3, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
    }
}

void takePicture(const std::filesystem::path& path, char* programName) {
    // Built in this order and torn down in the reverse one, as in WrapperSDL.
    const WindowManager window(kSize, kSize, "model_points_picture");
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window.getP_Window(), &drawableWidth, &drawableHeight);
    if (drawableWidth != kSize || drawableHeight != kSize) {
        throw std::runtime_error("the window is " + std::to_string(drawableWidth) + " x " +
                                 std::to_string(drawableHeight));
    }
    int glutArgc = 1;
    char* glutArgv[] = {programName, nullptr};
    glutInit(&glutArgc, glutArgv);
    Modele modele(kSize, kSize);
    if (WrapperAssimp::getInstance()->getScene() == nullptr) {
        throw std::runtime_error("the model file did not load");
    }
    modele.SetSelection(Modele::kLoadedScene);
    modele.Update();
    const std::vector<std::uint8_t> rgb = readBackBuffer();
    requirePoints(rgb);
    writePng(rgb, path);
    std::printf("wrote %s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FOLDER]\n", argv[0]);
        return 2;
    }
    try {
        // Made absolute before the working folder changes.
        const std::filesystem::path folder = std::filesystem::absolute(
            argc == 2 ? std::filesystem::path(argv[1])
                      : std::filesystem::path(BuildPaths::sourceDir()) / "docs");
        std::filesystem::create_directories(folder);
        TestDisplay::ensure();
        std::filesystem::current_path(BuildPaths::sourceDir());
        takePicture(folder / "model-points.png", argv[0]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "model_points_picture: %s\n", error.what());
        return 1;
    }
    return 0;
}
