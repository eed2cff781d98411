// Takes the README's pictures of the built viewer: readme_pictures [FOLDER]
// It runs the viewer on the end-to-end tests' harness (its own Xvfb, the model
// file in a scratch folder), presses 'p' and writes FOLDER/solar-system.png,
// presses 't' and writes FOLDER/teapot.png, each the 700 x 700 window alone,
// then closes the window as a user would. A second run takes the small
// pictures of the README's walk-through, FOLDER/walk-*.png, a quarter of the
// window's size: the window before any key, after 'x', 't' and 'e', and after
// a 100-pixel right drag and 't'. FOLDER defaults to the source tree's docs/.
// A picture is written only once it shows what the README says it shows, and
// the same picture always makes the same bytes. Exits non-zero on any failure.

#include "BuildPaths.h"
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
#include <utility>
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

// The frame a key draws, read back once every event sent has been handled,
// so that a frame on its way to the screen is not caught halfway.
Image frameAfter(ViewerSession& session, XClient::KeySym key) {
    session.drawWith(key);
    return session.settledCapture();
}

void takePictures(ViewerSession& session, const std::filesystem::path& folder) {
    if (!session.waitUntilInteractive()) {
        throw std::runtime_error("the viewer's window did not come up");
    }
    const CameraProjection camera = CameraProjection::atStart();
    // The window shows no drawn frame until the first bound key.
    const Image solarSystem = frameAfter(session, XK_p);
    writeChecked(session, solarSystem, ScenePictures::showsSolarSystem(solarSystem, camera, 1),
                 folder / "solar-system.png");
    const Image teapot = frameAfter(session, XK_t);
    writeChecked(session, teapot, ScenePictures::showsTeapot(teapot, camera),
                 folder / "teapot.png");
    require(session.closesWithStatusZero(), "closing the window");
}

// A quarter of the picture's width and height, each pixel the mean of the
// 4 x 4 it stands for.
Image quarterSize(const Image& picture) {
    constexpr int kFactor = 4;
    const int width = picture.width() / kFactor;
    const int height = picture.height() / kFactor;
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < kFactor; ++dy) {
                for (int dx = 0; dx < kFactor; ++dx) {
                    const Rgb pixel = picture.at((x * kFactor) + dx, (y * kFactor) + dy);
                    r += pixel.r;
                    g += pixel.g;
                    b += pixel.b;
                }
            }
            constexpr int kCount = kFactor * kFactor;
            pixels.push_back({static_cast<std::uint8_t>(r / kCount),
                              static_cast<std::uint8_t>(g / kCount),
                              static_cast<std::uint8_t>(b / kCount)});
        }
    }
    return Image(width, height, std::move(pixels));
}

// Checks the whole window's picture, then writes it at a quarter of its size.
void writeSmallChecked(ViewerSession& session, const Image& picture,
                       const ::testing::AssertionResult& shows, const std::filesystem::path& path) {
    session.record(picture, path.stem().string());
    require(shows, path.filename().string());
    writePng(quarterSize(picture), path);
    std::printf("wrote %s\n", path.c_str());
}

::testing::AssertionResult showsNothingDrawn(const Image& picture) {
    if (ScenePictures::isDrawnFrame(picture)) {
        return ::testing::AssertionFailure() << "the window already shows a drawn frame";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isBlankWhite(const Image& picture) {
    if (!ScenePictures::isDrawnFrame(picture) || picture.countDark() != 0) {
        return ::testing::AssertionFailure()
               << picture.countDark() << " dark pixels where the scene is out of view";
    }
    return ::testing::AssertionSuccess();
}

// The README's walk-through, from a fresh start: each step's picture is
// checked against the camera the step leaves.
void takeWalkThrough(ViewerSession& session, const std::filesystem::path& folder) {
    if (!session.waitUntilInteractive()) {
        throw std::runtime_error("the viewer's window did not come up");
    }
    const Image start = session.settledCapture();
    writeSmallChecked(session, start, showsNothingDrawn(start), folder / "walk-1-start.png");

    // x moves the eye 100 units towards -x; the first frame is the solar system's.
    const CameraProjection afterX = CameraProjection::atStart().withEye({-100.0, 0.0, -5400.0});
    const Image firstKey = frameAfter(session, XK_x);
    writeSmallChecked(session, firstKey, ScenePictures::showsSolarSystem(firstKey, afterX, 1),
                      folder / "walk-2-first-key.png");

    const Image teapot = frameAfter(session, XK_t);
    writeSmallChecked(session, teapot, ScenePictures::showsTeapot(teapot, afterX),
                      folder / "walk-3-teapot.png");

    // e: each coordinate of the eye becomes eye x 1.1 + aim, the aim being the origin.
    const CameraProjection afterE = afterX.withEye({-110.0, 0.0, -5940.0});
    const Image fartherAway = frameAfter(session, XK_e);
    writeSmallChecked(session, fartherAway, ScenePictures::showsTeapot(fartherAway, afterE),
                      folder / "walk-4-e.png");

    // 100 pixels to the right move the aim 100 units along x, past the edge
    // of the view; the drag draws nothing, the next key does.
    constexpr unsigned int kRightButton = 3;
    session.drag(kRightButton, {350, 350}, {{400, 350}, {450, 350}});
    const Image outOfView = frameAfter(session, XK_t);
    writeSmallChecked(session, outOfView, isBlankWhite(outOfView),
                      folder / "walk-5-right-drag.png");
    require(session.closesWithStatusZero(), "closing the window");
}

// Runs `take` on a session of its own, whose files are kept when it fails.
void inSession(void (*take)(ViewerSession&, const std::filesystem::path&),
               const std::filesystem::path& folder) {
    ViewerSession session;
    try {
        take(session, folder);
    } catch (const std::exception&) {
        session.keepFiles();
        throw;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FOLDER]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        argc == 2 ? std::filesystem::path(argv[1])
                  : std::filesystem::path(BuildPaths::sourceDir()) / "docs";
    try {
        std::filesystem::create_directories(folder);
        inSession(takePictures, folder);
        inSession(takeWalkThrough, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "readme_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
