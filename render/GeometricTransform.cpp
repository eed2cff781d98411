/*
 * Wraps the GL and GLU calls that set the viewport and matrices. The clears and the projection
 * choose their own matrix stack, while the other transforms multiply whichever is selected, so a
 * clear normally comes first.
 */
#include "render/GeometricTransform.h"

#include <GL/gl.h>
#include <GL/glu.h>

void GeometricTransform::Viewport(int x, int y, unsigned int width, unsigned int height) {
    glViewport(x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void GeometricTransform::ApplyPerspectiveProjection(double fieldOfViewY, double aspect,
                                                    double zNear, double zFar) {
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies the current matrix, so without this reset each call would compound
    // the previous projection.
    glLoadIdentity();
    gluPerspective(fieldOfViewY, aspect, zNear, zFar);
}

void GeometricTransform::ClearModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GeometricTransform::ClearProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

void GeometricTransform::LookAt(const double* eye, const double* target, const double* up) {
    gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
}

// Multiplies on the right, as Rotate and Scale do: the transform issued last acts on the vertices
// first.
void GeometricTransform::Translate(double x, double y, double z) {
    glTranslated(x, y, z);
}

void GeometricTransform::Rotate(double angleDegrees, double x, double y, double z) {
    glRotated(angleDegrees, x, y, z);
}

void GeometricTransform::Scale(double x, double y, double z) {
    glScaled(x, y, z);
}
