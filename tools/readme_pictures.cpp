// Takes the README's pictures of the built viewer: readme_pictures [FOLDER]
// It runs the viewer on the end-to-end tests' harness (its own Xvfb, the model
// file in a scratch folder), presses 'p' and writes FOLDER/solar-system.png,
// presses 't' and writes FOLDER/teapot.png, each the 700 x 700 window alone,
// then closes the window as a user would. FOLDER defaults to the source tree's
// docs/. A picture is written only once it shows what the README says it shows,
// and the same picture always makes the same bytes. Exits non-zero on any failure.

#include "CameraProjection.h"
#include "Image.h"
#include "ScenePictures.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <X11/keysym.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// libpng's simplified API writes no time stamp, so unchanged pixels give an unchanged file.
void writePng(const Image& picture, const std::filesystem::path& path) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(picture.width()) *
                static_cast<std::size_t>(picture.height()) * 3);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb pixel = picture.at(x, y);
            rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
    }
}

void require(const ::testing::AssertionResult& result, const std::string& what) {
    if (!result) {
        throw std::runtime_error(what + ": " + result.message());
    }
}

// Writes the window's picture if it is the whole window and `shows` holds.
void writeChecked(ViewerSession& session, const Image& picture,
                  const ::testing::AssertionResult& shows, const std::filesystem::path& path) {
    session.record(picture, path.stem().string()); // kept with the viewer's output on failure
    if (picture.width() != ViewerFacts::kWindowWidth ||
        picture.height() != ViewerFacts::kWindowHeight) {
        throw std::runtime_error(path.filename().string() + ": the window is " +
                                 std::to_string(picture.width()) + " x " +
                                 std::to_string(picture.height()));
    }
    require(shows, path.filename().string());
    writePng(picture, path);
    std::printf("wrote %s\n", path.c_str());
}

void takePictures(ViewerSession& session, const std::filesystem::path& folder) {
    if (!session.waitUntilInteractive()) {
        throw std::runtime_error("the viewer's window did not come up");
    }
    const CameraProjection camera = CameraProjection::atStart();
    // The window shows no drawn frame until the first bound key. The picture
    // is read back once every event sent has been handled, so that a frame on
    // its way to the screen is not caught halfway.
    session.drawWith(XK_p);
    const Image solarSystem = session.settledCapture();
    writeChecked(session, solarSystem, ScenePictures::showsSolarSystem(solarSystem, camera, 1),
                 folder / "solar-system.png");
    session.drawWith(XK_t);
    const Image teapot = session.settledCapture();
    writeChecked(session, teapot, ScenePictures::showsTeapot(teapot, camera),
                 folder / "teapot.png");
    require(session.closesWithStatusZero(), "closing the window");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FOLDER]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argc == 2
                                             ? std::filesystem::path(argv[1])
                                             : std::filesystem::path(VIEWER_SOURCE_DIR) / "docs";
    try {
        std::filesystem::create_directories(folder);
        ViewerSession session;
        try {
            takePictures(session, folder);
        } catch (const std::exception&) {
            session.keepFiles();
            throw;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "readme_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
