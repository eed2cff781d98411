// Makes the viewer's icons from a frame it draws: make_icons [PICTURE [FOLDER]]
// PICTURE, the teapot frame of the README (docs/teapot.png, which
// readme_pictures takes from the real program), is cropped to the square
// around its drawn pixels, with a margin, and scaled down with a box filter to
// each size below; each icon is written as FOLDER/hicolor/NxN/apps/viewer.png,
// the layout of the icon theme that share/icons holds once installed. PICTURE
// and FOLDER default to the source tree's docs/teapot.png and packaging/icons.
// The same picture always makes the same bytes. Exits non-zero on any failure.

#include "BuildPaths.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The sizes the hicolor theme is most often asked for. The drawn teapot is
// about 140 pixels wide in the 700 x 700 window, so 128 is the largest size
// made without enlarging the picture.
constexpr int kIconSizes[] = {32, 48, 64, 128};
// The free space kept around the drawn pixels on every side, as a share of
// the larger side of their bounding box.
constexpr double kMargin = 0.1;
// A pixel is drawn when every channel is below this: the viewer draws black
// on white.
constexpr int kDrawnBelow = 128;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top first, three bytes a pixel

    std::uint8_t channel(int x, int y, int c) const {
        const std::size_t pixel = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                                  static_cast<std::size_t>(x);
        return rgb[(pixel * 3) + static_cast<std::size_t>(c)];
    }
};

struct Square {
    int x0, y0, side;
};

Picture readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    }
    return picture;
}

// libpng's simplified API writes no time stamp, so unchanged pixels give an unchanged file.
void writePng(const Picture& picture, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
    }
}

bool isDrawn(const Picture& picture, int x, int y) {
    for (int c = 0; c < 3; ++c) {
        if (picture.channel(x, y, c) >= kDrawnBelow) {
            return false;
        }
    }
    return true;
}

// The square centred on the drawn pixels' bounding box, with the margin around it.
Square squareAroundDrawing(const Picture& picture) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (isDrawn(picture, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        throw std::runtime_error("the picture shows no drawing");
    }
    const int larger = std::max(right - left + 1, bottom - top + 1);
    const int side = larger + (2 * static_cast<int>(std::lround(kMargin * larger)));
    const Square square{(left + right + 1 - side) / 2, (top + bottom + 1 - side) / 2, side};
    if (square.x0 < 0 || square.y0 < 0 || square.x0 + side > picture.width ||
        square.y0 + side > picture.height) {
        throw std::runtime_error("the drawing is too close to the picture's edge");
    }
    return square;
}

// How much of each source pixel goes into one output pixel, along one axis.
struct Tap {
    int source;
    double weight;
};

// Output pixel i of `count` covers [start + i * length / count, start + (i + 1)
// * length / count) of the source: each source pixel counts for the share of
// it that lies inside, so the weights of one output pixel add up to 1.
std::vector<std::vector<Tap>> boxTaps(int start, int length, int count) {
    const double span = static_cast<double>(length) / count;
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double low = start + (i * span);
        const double high = low + span;
        for (int s = static_cast<int>(std::floor(low)); s < high; ++s) {
            const double inside = std::min(high, s + 1.0) - std::max(low, static_cast<double>(s));
            if (inside > 0.0) {
                taps[static_cast<std::size_t>(i)].push_back({s, inside / span});
            }
        }
    }
    return taps;
}

// The square of `picture`, scaled down to size x size: every output pixel is
// the mean of the source area it covers.
Picture boxScaled(const Picture& picture, Square square, int size) {
    if (size > square.side) {
        throw std::runtime_error("a " + std::to_string(size) + " pixel icon would enlarge the " +
                                 std::to_string(square.side) + " pixel square of the drawing");
    }
    const std::vector<std::vector<Tap>> columns = boxTaps(square.x0, square.side, size);
    const std::vector<std::vector<Tap>> rows = boxTaps(square.y0, square.side, size);
    Picture icon;
    icon.width = size;
    icon.height = size;
    icon.rgb.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
    for (const std::vector<Tap>& row : rows) {
        for (const std::vector<Tap>& column : columns) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (const Tap& y : row) {
                    for (const Tap& x : column) {
                        sum += y.weight * x.weight * picture.channel(x.source, y.source, c);
                    }
                }
                icon.rgb.push_back(
                    static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L)));
            }
        }
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3) {
        std::fprintf(stderr, "usage: %s [PICTURE [FOLDER]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source(BuildPaths::sourceDir());
    const std::filesystem::path picturePath = argc >= 2 ? argv[1] : source / "docs/teapot.png";
    const std::filesystem::path folder = argc == 3 ? argv[2] : source / "packaging/icons";
    try {
        const Picture picture = readPng(picturePath);
        const Square square = squareAroundDrawing(picture);
        std::printf("%s: the drawing fills the %d pixel square at (%d, %d)\n", picturePath.c_str(),
                    square.side, square.x0, square.y0);
        for (const int size : kIconSizes) {
            const std::string name = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path path = folder / "hicolor" / name / "apps/viewer.png";
            writePng(boxScaled(picture, square, size), path);
            std::printf("wrote %s\n", path.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
