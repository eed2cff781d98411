#pragma once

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

using Matrix4 = std::array<double, 16>;

// GL state read back.
Matrix4 readMatrix(unsigned int which); // GL_PROJECTION_MATRIX or GL_MODELVIEW_MATRIX
int readInt(unsigned int which);
std::array<float, 4> readFloat4(unsigned int which);
std::array<float, 4> readLight(unsigned int light, unsigned int parameter);
std::array<float, 4> readMaterial(unsigned int face, unsigned int parameter);
std::array<int, 4> readViewport();

// GL keeps its matrices in single precision, so entries are compared relative to
// their size; a NaN expected (from GLU) must come back as a NaN.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected);

// What GLU itself produces, computed in a scratch matrix that is then restored.
Matrix4 gluPerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
Matrix4 gluLookAtMatrix(const double* eye, const double* target, const double* up);
Matrix4 multiply(const Matrix4& a, const Matrix4& b); // column-major a * b

struct Rgb {
    std::uint8_t r, g, b;
};

// The back buffer as RGB rows, bottom row first (GL's order).
class PixelImage {
public:
    static PixelImage readBack(int width = GlTestContext::kWidth,
                               int height = GlTestContext::kHeight);
    Rgb at(int x, int y) const;
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int countDark(int threshold = 128) const; // pixels with every channel below threshold
    int countOther(Rgb expected, int tolerance) const;
    // Centroid of the dark pixels inside [x0, x1) x [y0, y1); false when none.
    bool darkCentroid(int x0, int y0, int x1, int y1, double& cx, double& cy) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mRgb;
};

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
