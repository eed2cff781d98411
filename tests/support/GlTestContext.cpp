#include "GlTestContext.h"

#include "TestDisplay.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
} // namespace

void GlTestContext::create() {
    try {
        TestDisplay::ensure();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        std::exit(1);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gWindow = SDL_CreateWindow("viewer GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (gWindow == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        std::exit(1);
    }
    gContext = SDL_GL_CreateContext(gWindow);
    if (gContext == nullptr) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        std::exit(1);
    }
    int argc = 1;
    char name[] = "viewer_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    resetState();
}

void GlTestContext::destroy() {
    SDL_GL_DeleteContext(gContext);
    SDL_DestroyWindow(gWindow);
    SDL_Quit();
}

SDL_Window* GlTestContext::window() {
    return gWindow;
}

void GlTestContext::resetState() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    for (int light = 0; light < 8; ++light) {
        glDisable(GL_LIGHT0 + light);
    }
    const float origin[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, origin);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
}

Matrix4 readMatrix(unsigned int which) {
    Matrix4 m{};
    glGetDoublev(which, m.data());
    return m;
}

int readInt(unsigned int which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

std::array<float, 4> readFloat4(unsigned int which) {
    std::array<float, 4> v{};
    glGetFloatv(which, v.data());
    return v;
}

std::array<float, 4> readLight(unsigned int light, unsigned int parameter) {
    std::array<float, 4> v{};
    glGetLightfv(light, parameter, v.data());
    return v;
}

std::array<float, 4> readMaterial(unsigned int face, unsigned int parameter) {
    std::array<float, 4> v{};
    glGetMaterialfv(face, parameter, v.data());
    return v;
}

std::array<int, 4> readViewport() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << "matrix entry " << i << " is " << actual[i];
            continue;
        }
        const double tolerance = 1e-5 * std::max(1.0, std::abs(expected[i]));
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "matrix entry " << i;
    }
}

namespace {
template <typename Build> Matrix4 scratchMatrix(Build build) {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    build();
    const Matrix4 m = readMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
    return m;
}
} // namespace

Matrix4 gluPerspectiveMatrix(double fovy, double aspect, double zNear, double zFar) {
    return scratchMatrix([&] { gluPerspective(fovy, aspect, zNear, zFar); });
}

Matrix4 gluLookAtMatrix(const double* eye, const double* target, const double* up) {
    return scratchMatrix([&] {
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
    });
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            m[column * 4 + row] = sum;
        }
    }
    return m;
}

PixelImage PixelImage::readBack(int width, int height) {
    PixelImage image;
    image.mWidth = width;
    image.mHeight = height;
    image.mRgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.mRgb.data());
    return image;
}

Rgb PixelImage::at(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 3;
    return {mRgb[i], mRgb[i + 1], mRgb[i + 2]};
}

int PixelImage::countDark(int threshold) const {
    int count = 0;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const Rgb p = at(x, y);
            if (p.r < threshold && p.g < threshold && p.b < threshold) {
                ++count;
            }
        }
    }
    return count;
}

int PixelImage::countOther(Rgb expected, int tolerance) const {
    int count = 0;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const Rgb p = at(x, y);
            if (std::abs(p.r - expected.r) > tolerance || std::abs(p.g - expected.g) > tolerance ||
                std::abs(p.b - expected.b) > tolerance) {
                ++count;
            }
        }
    }
    return count;
}

bool PixelImage::darkCentroid(int x0, int y0, int x1, int y1, double& cx, double& cy) const {
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb p = at(x, y);
            if (p.r < 128 && p.g < 128 && p.b < 128) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count == 0) {
        return false;
    }
    cx = sumX / count;
    cy = sumY / count;
    return true;
}

void beginFeedback(std::vector<float>& buffer) {
    buffer.assign(1 << 22, 0.0f);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
}

int endFeedback() {
    const int floats = glRenderMode(GL_RENDER);
    if (floats < 0) {
        throw std::runtime_error("GL feedback buffer overflowed");
    }
    return floats;
}

Feedback parseFeedback(const std::vector<float>& buffer, int floats) {
    Feedback feedback;
    auto vertexAt = [&](int i) { return FeedbackVertex{buffer[i], buffer[i + 1], buffer[i + 2]}; };
    int i = 0;
    while (i < floats) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        switch (token) {
        case GL_POINT_TOKEN:
            ++feedback.points;
            feedback.vertices.push_back(vertexAt(i));
            i += 3;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            feedback.vertices.push_back(vertexAt(i));
            feedback.vertices.push_back(vertexAt(i + 3));
            i += 6;
            break;
        case GL_POLYGON_TOKEN: {
            const int n = static_cast<int>(buffer[i++]);
            for (int v = 0; v < n; ++v, i += 3) {
                feedback.vertices.push_back(vertexAt(i));
            }
            break;
        }
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            i += 3;
            break;
        case GL_PASS_THROUGH_TOKEN:
            i += 1;
            break;
        default:
            throw std::runtime_error("unknown GL feedback token");
        }
    }
    return feedback;
}
