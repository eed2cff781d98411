/*
 * Judges a screenshot by comparing its dark pixels with where a given camera projects the scene.
 * The solar system check works out the orbiting sphere's place from the frame count, projects both
 * spheres, measures the dark pixels near each and then looks for strays elsewhere. The teapot
 * check measures the dark pixels of the whole picture instead. Both first require a mostly white
 * frame and return at the first failure, so a message names the earliest check that did not hold.
 */
#include "ScenePictures.h"

#include "Comparisons.h"
#include "ViewerFacts.h"

#include <cmath>
#include <string>

namespace {

using ViewerFacts::kCentralRadius;
using ViewerFacts::kOrbitingRadius;
using ViewerFacts::kOrbitRadius;

constexpr double kPi = 3.141592653589793;
constexpr double kTeapotMinWidth = kTeapotLeastWidthInSizes * ViewerFacts::kTeapotSize; // units
constexpr double kTeapotMaxWidth = kTeapotMostWidthInSizes * ViewerFacts::kTeapotSize;
constexpr double kDrawnWhiteFraction = 0.85;

Image::Region around(Image::Point centre, double halfSize) {
    return {static_cast<int>(std::floor(centre.x - halfSize)),
            static_cast<int>(std::floor(centre.y - halfSize)),
            static_cast<int>(std::ceil(centre.x + halfSize)) + 1,
            static_cast<int>(std::ceil(centre.y + halfSize)) + 1};
}

// A pixel in either box is let off, so the boxes may overlap or reach past the picture's edges
// without upsetting the count.
int darkOutside(const Image& picture, Image::Region a, Image::Region b) {
    const auto inside = [](Image::Region r, int x, int y) {
        return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    };
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.isDark(x, y) && !inside(a, x, y) && !inside(b, x, y)) {
                ++count;
            }
        }
    }
    return count;
}

// A wire sphere seen along its axis: its dark pixels centre on its centre and
// span its projected diameter.
::testing::AssertionResult showsSphere(const Image& picture, const char* name, Image::Point centre,
                                       double radiusPixels) {
    // The margin of 1.4 lets a sphere drawn too large or off its place show up as such instead of
    // being cut to the expected size: a radius of 50 px is searched 70 px each way. Dark pixels of
    // another shape inside this box would count too, shifting the centroid and widening the
    // bounds.
    const Image::DarkShape shape = picture.darkShape(around(centre, radiusPixels * 1.4));
    if (shape.count == 0) {
        return ::testing::AssertionFailure() << name << " sphere expected at (" << centre.x << ", "
                                             << centre.y << "): no dark pixels there";
    }
    const std::string centroid = std::string(name) + " sphere's dark pixels' centroid";
    ::testing::AssertionResult centred = nearPointByDistance(
        centroid.c_str(), "", "", shape.centroid, centre, kScreenshotSphereCentroidTolerance);
    if (!centred) {
        return centred;
    }
    // The bounds span a diameter, so the radius tolerance is doubled below. Only the width is
    // compared; the height is not.
    const double width = shape.bounds.x1 - shape.bounds.x0;
    if (std::abs(width - 2.0 * radiusPixels) > 2.0 * kScreenshotSphereRadiusTolerance) {
        return ::testing::AssertionFailure()
               << name << " sphere of radius " << radiusPixels << " px: its dark pixels are "
               << width << " px wide, expected within " << 2.0 * kScreenshotSphereRadiusTolerance
               << " px of " << 2.0 * radiusPixels;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

CameraProjection::Vec3 ScenePictures::orbitingSphereCentre(int framesDrawn) {
    // Part of the angle about -z: clockwise in the x-y plane.
    const double orbit =
        framesDrawn * ViewerFacts::kAngleStep * ViewerFacts::kOrbitPerAngle * kPi / 180.0;
    // Frame 0 puts the sphere on the positive x axis, and a quarter turn later it is at (0,
    // -kOrbitRadius, 0). The angle needs no wrapping, as sine and cosine are periodic.
    return {kOrbitRadius * std::cos(orbit), -kOrbitRadius * std::sin(orbit), 0.0};
}

::testing::AssertionResult ScenePictures::showsSolarSystem(const Image& picture,
                                                           const CameraProjection& camera,
                                                           int framesDrawn) {
    if (!isDrawnFrame(picture)) {
        return ::testing::AssertionFailure() << "no white frame drawn";
    }
    const CameraProjection::Vec3 origin{0.0, 0.0, 0.0};
    const CameraProjection::Vec3 orbiting = orbitingSphereCentre(framesDrawn);
    const Image::Point centralAt = camera.toPixel(origin);
    const Image::Point orbitingAt = camera.toPixel(orbiting);
    // Each radius is scaled at its own sphere's centre, because the two may lie at different
    // depths from the camera.
    const double centralRadius = kCentralRadius * camera.pixelsPerUnitAt(origin);
    const double orbitingRadius = kOrbitingRadius * camera.pixelsPerUnitAt(orbiting);
    ::testing::AssertionResult central = showsSphere(picture, "central", centralAt, centralRadius);
    if (!central) {
        return central;
    }
    ::testing::AssertionResult other = showsSphere(picture, "orbiting", orbitingAt, orbitingRadius);
    if (!other) {
        return other;
    }
    // These boxes must match the ones showsSphere searches, so that a dark pixel is either
    // measured there or counted here. A single stray fails the picture.
    const int stray = darkOutside(picture, around(centralAt, centralRadius * 1.4),
                                  around(orbitingAt, orbitingRadius * 1.4));
    if (stray != 0) {
        return ::testing::AssertionFailure() << stray << " dark pixels away from both spheres";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScenePictures::showsTeapot(const Image& picture,
                                                      const CameraProjection& camera) {
    if (!isDrawnFrame(picture)) {
        return ::testing::AssertionFailure() << "no white frame drawn";
    }
    const CameraProjection::Vec3 origin{0.0, 0.0, 0.0};
    const Image::Point centre = camera.toPixel(origin);
    // Searching the whole picture means dark pixels anywhere pull on the centroid and stretch the
    // bounds, so there is no separate stray count.
    const Image::DarkShape shape = picture.darkShape(picture.whole());
    if (shape.count == 0) {
        return ::testing::AssertionFailure()
               << "teapot expected about (" << centre.x << ", " << centre.y << "): no dark pixels";
    }
    ::testing::AssertionResult centred =
        nearPointByDistance("teapot's dark pixels' centroid", "", "", shape.centroid, centre,
                            kScreenshotTeapotCentroidTolerance);
    if (!centred) {
        return centred;
    }
    // Dividing by the scale at the origin turns pixels into world units, so the same limits serve
    // whatever the camera's distance or opening angle: 140 px at 35 px per unit is 4 units. Both
    // limits are themselves accepted.
    const double width = (shape.bounds.x1 - shape.bounds.x0) / camera.pixelsPerUnitAt(origin);
    if (width < kTeapotMinWidth || width > kTeapotMaxWidth) {
        return ::testing::AssertionFailure() << "teapot " << width << " units wide, expected "
                                             << kTeapotMinWidth << " to " << kTeapotMaxWidth;
    }
    return ::testing::AssertionSuccess();
}

// The empty test comes first so that no fraction is taken of a picture without pixels. The limit
// is strict: a frame exactly 0.85 white does not pass.
bool ScenePictures::isDrawnFrame(const Image& picture) {
    return !picture.empty() && picture.whiteFraction(picture.whole()) > kDrawnWhiteFraction;
}
