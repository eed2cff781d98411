#pragma once

#include "Comparisons.h"

#include <string>
#include <vector>

// A picture, as X gives a window's pixels or as GL's back buffer is read back:
// rows top first, so (0, 0) is the top-left corner. The viewer draws black on
// white, so a "dark" pixel is drawn geometry.
class Image {
public:
    struct Region {
        int x0, y0, x1, y1; // [x0, x1) x [y0, y1), clipped to the image
    };
    using Point = PixelPoint; // compared with nearPoint (Comparisons.h)
    // Where the dark pixels of a region lie: centroid, spread and bounding box.
    struct DarkShape {
        int count = 0;
        Point centroid{0.0, 0.0};
        double spread = 0.0; // root-mean-square distance from the centroid
        Region bounds{0, 0, 0, 0};
    };

    Image() = default;
    Image(int width, int height, std::vector<Rgb> pixels);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool empty() const { return mPixels.empty(); }
    Rgb at(int x, int y) const;
    Region whole() const { return {0, 0, mWidth, mHeight}; }

    // By the channel thresholds of Comparisons.h.
    bool isDark(int x, int y) const;
    bool isWhite(int x, int y) const;
    double whiteFraction(Region region) const;
    DarkShape darkShape(Region region) const;
    int countDark() const { return darkShape(whole()).count; }
    // Pixels that are not near `expected` (Comparisons.h).
    int countOther(Rgb expected) const;
    // Pixels that differ from the same place of `other`; every pixel when the sizes differ.
    int differingPixels(const Image& other) const;

    // Binary PPM, to look at a failing test's pictures.
    bool savePpm(const std::string& path) const;
    // A binary PPM of 8-bit channels, as grim writes one; empty if it is not one.
    static Image loadPpm(const std::string& path);

private:
    Region clip(Region region) const;

    int mWidth = 0;
    int mHeight = 0;
    std::vector<Rgb> mPixels;
};
