#include "ScenePictures.h"

#include "ViewerFacts.h"

#include <cmath>
#include <sstream>

namespace {

using ViewerFacts::kCentralRadius;
using ViewerFacts::kOrbitingRadius;
using ViewerFacts::kOrbitRadius;

constexpr double kPi = 3.141592653589793;
constexpr double kCentroidTolerance = 2.5; // pixels
constexpr double kRadiusTolerance = 3.0;   // pixels
// The teapot is not symmetric: its dark pixels centre a little off the origin.
constexpr double kTeapotCentroidTolerance = 12.0;
// freeglut's teapot of size s spans 3.2166 s from the handle to the spout's
// tip (16.08 units at size 5); its outline in a picture this small is a pixel
// or two off either way, and a teapot of another size is well outside.
constexpr double kTeapotMinWidth = 2.8 * ViewerFacts::kTeapotSize; // world units
constexpr double kTeapotMaxWidth = 3.8 * ViewerFacts::kTeapotSize;
constexpr double kDrawnWhiteFraction = 0.85;

Image::Region around(Image::Point centre, double halfSize) {
    return {static_cast<int>(std::floor(centre.x - halfSize)),
            static_cast<int>(std::floor(centre.y - halfSize)),
            static_cast<int>(std::ceil(centre.x + halfSize)) + 1,
            static_cast<int>(std::ceil(centre.y + halfSize)) + 1};
}

double distance(Image::Point a, Image::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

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
    const Image::DarkShape shape = picture.darkShape(around(centre, radiusPixels * 1.4));
    std::ostringstream where;
    where << name << " sphere expected at (" << centre.x << ", " << centre.y << "), radius "
          << radiusPixels << " px; found " << shape.count << " dark pixels centred at ("
          << shape.centroid.x << ", " << shape.centroid.y << "), "
          << shape.bounds.x1 - shape.bounds.x0 << " px wide";
    if (shape.count == 0 || distance(shape.centroid, centre) > kCentroidTolerance) {
        return ::testing::AssertionFailure() << where.str();
    }
    const double width = shape.bounds.x1 - shape.bounds.x0;
    if (std::abs(width - 2.0 * radiusPixels) > 2.0 * kRadiusTolerance) {
        return ::testing::AssertionFailure() << where.str();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

CameraProjection::Vec3 ScenePictures::orbitingSphereCentre(int framesDrawn) {
    // Part of the angle about -z: clockwise in the x-y plane.
    const double orbit =
        framesDrawn * ViewerFacts::kAngleStep * ViewerFacts::kOrbitPerAngle * kPi / 180.0;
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
    const Image::DarkShape shape = picture.darkShape(picture.whole());
    const double width = (shape.bounds.x1 - shape.bounds.x0) / camera.pixelsPerUnitAt(origin);
    std::ostringstream found;
    found << "teapot expected about (" << centre.x << ", " << centre.y << "); found " << shape.count
          << " dark pixels centred at (" << shape.centroid.x << ", " << shape.centroid.y << "), "
          << width << " units wide";
    if (shape.count == 0 || distance(shape.centroid, centre) > kTeapotCentroidTolerance ||
        width < kTeapotMinWidth || width > kTeapotMaxWidth) {
        return ::testing::AssertionFailure() << found.str();
    }
    return ::testing::AssertionSuccess();
}

bool ScenePictures::isDrawnFrame(const Image& picture) {
    return !picture.empty() && picture.whiteFraction(picture.whole()) > kDrawnWhiteFraction;
}
