#pragma once

#include "Image.h"

// Where a world point lands in the window for a camera set up the way the
// viewer sets it up (gluLookAt, then gluPerspective with the opening angle
// taken as degrees), computed independently of GL so that a test can say
// where the viewer must draw.
class CameraProjection {
public:
    struct Vec3 {
        double x, y, z;
    };

    CameraProjection(Vec3 eye, Vec3 target, Vec3 up, double fovyDegrees, int width, int height);
    // The camera the viewer starts with, for a window of the given size.
    static CameraProjection atStart(int width = 700, int height = 700);

    CameraProjection withEye(Vec3 eye) const;
    CameraProjection withTarget(Vec3 target) const;
    CameraProjection withFovy(double fovyDegrees) const;

    // In the screenshot's pixel indices: column and row of the pixel whose centre
    // the point falls on, fractional, row 0 at the top.
    Image::Point toPixel(Vec3 world) const;
    // How many pixels one world unit spans, at that point, across the line of sight.
    double pixelsPerUnitAt(Vec3 world) const;

private:
    Vec3 mEye, mTarget, mUp;
    double mFovyDegrees;
    int mWidth, mHeight;
};
