/*
 * Works out in plain arithmetic which pixel a world point falls on: axes at the eye, a perspective
 * divide, then scaling to the window. The object holds only the camera's parameters and the window
 * size; toPixel() and pixelsPerUnitAt() derive the rest anew at each call, so a changed copy needs
 * no other update.
 */
#include "CameraProjection.h"

#include "ViewerFacts.h"

#include <array>
#include <cmath>

namespace {

using Vec3 = CameraProjection::Vec3;

constexpr double kPi = 3.141592653589793;

Vec3 minus(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalised(Vec3 v) {
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

CameraProjection::CameraProjection(Vec3 eye, Vec3 target, Vec3 up, double fovyDegrees, int width,
                                   int height)
    : mEye(eye),
      mTarget(target),
      mUp(up),
      mFovyDegrees(fovyDegrees),
      mWidth(width),
      mHeight(height) {}

CameraProjection CameraProjection::atStart(int width, int height) {
    const auto vec = [](const std::array<double, 3>& v) { return Vec3{v[0], v[1], v[2]}; };
    return CameraProjection(vec(ViewerFacts::kEye), vec(ViewerFacts::kAim), vec(ViewerFacts::kUp),
                            ViewerFacts::kOpeningAngle, width, height);
}

CameraProjection CameraProjection::withEye(Vec3 eye) const {
    CameraProjection copy = *this;
    copy.mEye = eye;
    return copy;
}

CameraProjection CameraProjection::withTarget(Vec3 target) const {
    CameraProjection copy = *this;
    copy.mTarget = target;
    return copy;
}

CameraProjection CameraProjection::withFovy(double fovyDegrees) const {
    CameraProjection copy = *this;
    copy.mFovyDegrees = fovyDegrees;
    return copy;
}

Image::Point CameraProjection::toPixel(Vec3 world) const {
    // gluLookAt's frame: forward f, side s = f x up, true up u = s x f.
    const Vec3 forward = normalised(minus(mTarget, mEye));
    // mUp need not be square to the line of sight, but it must not be parallel to it: the cross
    // product would be zero and normalised() would divide by zero.
    const Vec3 side = normalised(cross(forward, mUp));
    const Vec3 up = cross(side, forward);
    const Vec3 relative = minus(world, mEye);
    const double depth = dot(relative, forward);
    // Half the angle, in radians: the start camera's 0.87266 degrees give 0.0076154 and a focal of
    // about 131.31.
    const double focal = 1.0 / std::tan(mFovyDegrees * kPi / 360.0);
    const double aspect = static_cast<double>(mWidth) / static_cast<double>(mHeight);
    const double ndcX = focal / aspect * dot(relative, side) / depth;
    const double ndcY = focal * dot(relative, up) / depth;
    const double windowX = (ndcX + 1.0) * 0.5 * mWidth;
    const double windowY = (ndcY + 1.0) * 0.5 * mHeight; // GL's, upwards
    // Pixel centres lie half a pixel in, hence the 0.5; in a 700 x 700 window the aim point comes
    // out at 349.5, 349.5.
    return {windowX - 0.5, mHeight - windowY - 0.5};
}

double CameraProjection::pixelsPerUnitAt(Vec3 world) const {
    const Vec3 forward = normalised(minus(mTarget, mEye));
    const double depth = dot(minus(world, mEye), forward);
    const double focal = 1.0 / std::tan(mFovyDegrees * kPi / 360.0);
    // The width drops out because toPixel() divides by the aspect and then multiplies by the
    // width. At the start camera's aim, 131.31 / 5400 * 350 is about 8.51 pixels.
    return focal / depth * 0.5 * mHeight;
}
