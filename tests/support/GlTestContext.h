#pragma once

#include "Comparisons.h"
#include "Image.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

// One visible 700 x 700 SDL window with the viewer's kind of GL context (SDL's
// default, double-buffered), current on the test thread, and GLUT initialised so
// that wire spheres and teapots can be drawn. Created once per test process by
// the GoogleTest environment in GlTestMain.cpp, on the display TestDisplay gives.
class GlTestContext {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 700;

    static void create();
    static void destroy();
    static SDL_Window* window();

    // Makes the GL state what a freshly built viewer context starts with, so each
    // test starts from the same place whatever the test before it left.
    static void resetState();
};

// Loads distinctive matrices, neither identity nor each other, into both
// stacks and leaves the model-view selected: what an operation then clears,
// keeps or multiplies shows in the stack it touched.
void fillBothMatrixStacks();

// GL state read back.
Matrix4 readMatrix(unsigned int which); // GL_PROJECTION_MATRIX or GL_MODELVIEW_MATRIX
int readInt(unsigned int which);
Float4 readFloat4(unsigned int which);
Float4 readLight(unsigned int light, unsigned int parameter);
Float4 readMaterial(unsigned int face, unsigned int parameter);
std::array<int, 4> readViewport();

// What one GL light slot holds.
struct LightSlot {
    Float4 position, diffuse, specular;
    bool enabled;
    bool operator==(const LightSlot& other) const;
};
LightSlot readLightSlot(unsigned int light);

// What GLU itself produces, computed in a scratch matrix that is then restored.
Matrix4 gluPerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
Matrix4 gluLookAtMatrix(const double* eye, const double* target, const double* up);
Matrix4 multiply(const Matrix4& a, const Matrix4& b); // column-major a * b

// The matrices GLU's manual pages document, worked out in double from their
// formulas without GLU: what a wrapper's call must load. The platform checks
// of GeometricTransformTest hold GLU to them. gluPerspective: f = cot(fovy / 2)
// with fovy in degrees; the scales f / aspect and f, the depth terms
// (far + near) / (near - far) and 2 far near / (near - far), and -1 copying -z
// into w. gluLookAt: f the unit vector from eye to target, s = f x up made
// unit, u = s x f; rows s, u and -f, then a translation by -eye. (Only for an
// eye apart from its target and an up not along the line of sight: the
// manual leaves the others undefined.)
Matrix4 documentedPerspective(double fovyDegrees, double aspect, double zNear, double zFar);
Matrix4 documentedLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

// The back buffer, as drawn so far (before the swap), rows top first.
Image readBackBuffer(int width = GlTestContext::kWidth, int height = GlTestContext::kHeight);

// Window coordinates of the vertices GL would rasterise while `draw` runs,
// captured in GL_FEEDBACK mode (GL_3D). Points, line ends and polygon corners
// are all reported.
struct FeedbackVertex {
    float x, y, z;
};
struct Feedback {
    int points = 0;                       // GL_POINT_TOKEN entries
    std::vector<FeedbackVertex> vertices; // every vertex of every primitive
};
template <typename Draw> Feedback captureFeedback(Draw draw);
Feedback parseFeedback(const std::vector<float>& buffer, int floats);
void beginFeedback(std::vector<float>& buffer);
int endFeedback();

template <typename Draw> Feedback captureFeedback(Draw draw) {
    std::vector<float> buffer;
    beginFeedback(buffer);
    draw();
    const int floats = endFeedback();
    return parseFeedback(buffer, floats);
}
