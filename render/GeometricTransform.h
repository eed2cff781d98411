#pragma once

// Where the viewport and the matrix stacks are set from the viewer's own
// values: the projection, the viewing transform and the clears. The only other
// matrix calls are the solar system's own push, turns, moves and pop, in
// RenderingGlobalRoutines, the other façade over GL. Every argument reaches GL
// and GLU unchanged: no unit is converted and nothing is clamped.
class GeometricTransform {
public:
    GeometricTransform() = delete;

    static void Viewport(int x, int y, unsigned int width, unsigned int height);
    // Replaces the projection matrix; leaves GL_PROJECTION selected.
    static void ApplyPerspectiveProjection(double fieldOfViewY, double aspect, double zNear,
                                           double zFar);
    static void ClearModelView();
    static void ClearProjection();
    // Multiplies the current matrix, whichever is selected, by gluLookAt's.
    static void LookAt(const double* eye, const double* target, const double* up);
    static void Translate(double x, double y, double z);
    static void Rotate(double angleDegrees, double x, double y, double z);
    static void Scale(double x, double y, double z);
};
