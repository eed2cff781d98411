/*
 * Holds a picture as one row-major run of pixels and measures it for tests. The region
 * measurements first clip their region to the image, then visit its pixels row by row through the
 * dark and white tests, which read channels through at(). The whole-image comparisons walk the
 * pixel vector directly. Pictures go to disk and come back as binary PPM, and a failed load gives
 * an empty image.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

Image::Image(int width, int height, std::vector<Rgb> pixels)
    : mWidth(width), mHeight(height), mPixels(std::move(pixels)) {}

Rgb Image::at(int x, int y) const {
    // Rows follow one another, so in an image 10 wide (3, 2) is index 2 * 10 + 3 = 23. The
    // coordinates must lie inside the image; no check is made here.
    return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
                   static_cast<std::size_t>(x)];
}

bool Image::isDark(int x, int y) const {
    const Rgb p = at(x, y);
    return p.r < kDarkChannelBelow && p.g < kDarkChannelBelow && p.b < kDarkChannelBelow;
}

bool Image::isWhite(int x, int y) const {
    const Rgb p = at(x, y);
    return p.r > kWhiteChannelAbove && p.g > kWhiteChannelAbove && p.b > kWhiteChannelAbove;
}

Image::Region Image::clip(Region region) const {
    // A region wholly outside collapses to zero width or height, and a reversed one stays
    // reversed; either way the callers' loops visit nothing.
    return {std::clamp(region.x0, 0, mWidth), std::clamp(region.y0, 0, mHeight),
            std::clamp(region.x1, 0, mWidth), std::clamp(region.y1, 0, mHeight)};
}

double Image::whiteFraction(Region region) const {
    const Region r = clip(region);
    long white = 0;
    long total = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            white += isWhite(x, y) ? 1 : 0;
            ++total;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(white) / static_cast<double>(total);
}

Image::DarkShape Image::darkShape(Region region) const {
    const Region r = clip(region);
    DarkShape shape;
    // Starts inside out so that the first dark pixel sets all four edges: in a 10 x 10 region,
    // {10, 10, 0, 0} becomes {3, 4, 4, 5} after a pixel at (3, 4).
    shape.bounds = {r.x1, r.y1, r.x0, r.y0};
    double sumX = 0.0;
    double sumY = 0.0;
    double sumSquares = 0.0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            if (!isDark(x, y)) {
                continue;
            }
            ++shape.count;
            sumX += x;
            sumY += y;
            sumSquares += static_cast<double>(x) * x + static_cast<double>(y) * y;
            shape.bounds = {std::min(shape.bounds.x0, x), std::min(shape.bounds.y0, y),
                            std::max(shape.bounds.x1, x + 1), std::max(shape.bounds.y1, y + 1)};
        }
    }
    if (shape.count == 0) {
        shape.bounds = {0, 0, 0, 0};
        return shape;
    }
    const double n = shape.count;
    shape.centroid = {sumX / n, sumY / n};
    // Mean squared distance from the centroid, found in one pass as the mean of x² + y² less the
    // centroid's own squares. Dark pixels at (0, 0) and (2, 0) give 4 / 2 - 1 = 1, so a spread of
    // 1.
    const double meanSquare =
        sumSquares / n - shape.centroid.x * shape.centroid.x - shape.centroid.y * shape.centroid.y;
    // Rounding can leave a tiny negative value, which would make the square root NaN.
    shape.spread = std::sqrt(std::max(0.0, meanSquare));
    return shape;
}

int Image::countOther(Rgb expected) const {
    return static_cast<int>(std::count_if(mPixels.begin(), mPixels.end(),
                                          [expected](Rgb p) { return !isNear(p, expected); }));
}

int Image::differingPixels(const Image& other) const {
    if (other.mWidth != mWidth || other.mHeight != mHeight) {
        // With no common grid to compare, the larger area counts as the difference.
        return std::max(mWidth * mHeight, other.mWidth * other.mHeight);
    }
    int differing = 0;
    for (std::size_t i = 0; i < mPixels.size(); ++i) {
        const Rgb a = mPixels[i];
        const Rgb b = other.mPixels[i];
        differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
    }
    return differing;
}

bool Image::savePpm(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", mWidth, mHeight);
    // The pixels go out as they lie in memory, so Rgb must stay three bytes in red, green, blue
    // order.
    const bool written =
        std::fwrite(mPixels.data(), sizeof(Rgb), mPixels.size(), file) == mPixels.size();
    // fclose comes first so that the file is closed even after a short write, and so that a failed
    // flush counts too.
    return std::fclose(file) == 0 && written;
}

Image Image::loadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get(); // the one white-space character before the pixels
    if (!in || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) {
        return {};
    }
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size() * sizeof(Rgb)));
    // A file with fewer pixels than its header promises fails the read and is rejected whole.
    if (!in) {
        return {};
    }
    return Image(width, height, std::move(pixels));
}
