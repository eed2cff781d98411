/*
 * Prepares the GL environment the tests draw in and gives them values to compare: GL state,
 * expected matrices, pixels and projected vertices. The create step must come before anything that
 * calls GL, since it makes the window and the current context that the readers and matrix helpers
 * act on. While it runs, a second thread watches the clock and shares the name of the current step
 * with it under a mutex. Expected matrices come from two independent routes, GLU run on a pushed
 * matrix and plain arithmetic, both column-major. Drawn output is likewise read in two ways, as
 * back-buffer pixels or as a feedback token stream.
 */
#include "GlTestContext.h"

#include "Deadlines.h"
#include "TestDisplay.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace {

SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;

// Far more than the set-up takes on a loaded machine (a fraction of a second
// in a plain build), and far less than CTest's timeout of the test.
constexpr auto kSetUpTimeout = std::chrono::seconds(10);

// A step of the set-up that waits on the X server.
struct SetUpStep {
    const char* name;
    // Selects the wording of the timeout message: failing to connect, or an established connection
    // that stopped answering.
    bool connects; // opens a connection of its own
};
constexpr SetUpStep kSdlInit{"SDL_Init", true};
constexpr SetUpStep kCreateWindow{"SDL_CreateWindow", false};
constexpr SetUpStep kCreateContext{"SDL_GL_CreateContext", false};
constexpr SetUpStep kGlutInit{"glutInit", true};

std::string currentDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

// Ends the program with a failure status, naming the display and the step,
// when the set-up has not ended in time. xcb waits for the server's answer to
// a new connection with no deadline at all: a server that takes the
// connection and then never answers would hold the test until CTest's own
// timeout, with nothing said.
class SetUpDeadline {
public:
    // One limit covers the whole set-up, because entering a new step does not restart it. The
    // display name is copied here, on the constructing thread, so the watcher has no need to read
    // the environment.
    explicit SetUpDeadline(std::chrono::milliseconds limit)
        : mDisplay(currentDisplay()), mThread([this, limit] { watch(limit); }) {}
    ~SetUpDeadline() {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            // Set under the mutex so that the watcher cannot miss it between testing the flag and
            // going to sleep. The lock is released before the join, as the watcher needs it to
            // wake and return.
            mDone = true;
        }
        mChanged.notify_one();
        mThread.join();
    }
    SetUpDeadline(const SetUpDeadline&) = delete;
    SetUpDeadline& operator=(const SetUpDeadline&) = delete;

    void enter(const SetUpStep& step) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStep = step;
    }

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate ignores spurious wake-ups and returns at once if the flag was set before
        // the wait began. After a timeout the lock stays held, so the main thread can neither
        // change the step nor finish the destructor while the message is written.
        if (mChanged.wait_for(lock, limit, [this] { return mDone; })) {
            return;
        }
        // Whole seconds, rounded down: 10000 ms prints as 10, 2500 ms as 2.
        const std::string seconds = std::to_string(limit.count() / 1000);
        const std::string what = mStep.connects ? "could not connect to DISPLAY '" + mDisplay + "'"
                                                : "DISPLAY '" + mDisplay + "' did not answer";
        std::fprintf(stderr, "GL test set-up: %s within %s s (stuck in %s)\n", what.c_str(),
                     seconds.c_str(), mStep.name);
        std::fflush(stderr);
        // The main thread is stuck in Xlib, holding its locks: only an
        // immediate exit, with no destructors and no atexit handlers, ends the
        // process.
        std::_Exit(EXIT_FAILURE);
    }

    const std::string mDisplay;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mDone = false;
    SetUpStep mStep = kSdlInit;
    std::thread mThread; // last: it reads the members above
};

} // namespace

// Each step depends on the one before: a display, SDL's video driver, a window, its context, then
// GLUT. A failure that a step reports is printed and ends the program with status 1, so callers
// have no result to check.
void GlTestContext::create() {
    try {
        TestDisplay::ensure();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(1);
    }
    // Started after the display is settled, so the time taken to start a server does not count and
    // the message can name the display.
    SetUpDeadline deadline(scaledDeadline(kSetUpTimeout));
    deadline.enter(kSdlInit);
    // The tests draw on the X display made for them. SDL 3 would try Wayland
    // first, and libwayland print its complaint of a missing XDG_RUNTIME_DIR
    // on the test's standard error.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        std::exit(1);
    }
    // Must precede the window's creation, which picks a pixel format from these attributes.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    deadline.enter(kCreateWindow);
    gWindow = SDL_CreateWindow("viewer GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (gWindow == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        std::exit(1);
    }
    deadline.enter(kCreateContext);
    gContext = SDL_GL_CreateContext(gWindow);
    if (gContext == nullptr) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        std::exit(1);
    }
    // glutInit may rewrite the argument list, so it gets a writable, null-terminated one.
    int argc = 1;
    char name[] = "viewer_tests";
    char* argv[] = {name, nullptr};
    deadline.enter(kGlutInit);
    glutInit(&argc, argv);
    resetState();
}

// Goes in reverse order of creation. The pointer that window() hands out is valid only between
// create() and this call.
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
    // GL's initial position for a light: w = 0 makes it directional, shining along the negative z
    // axis. GL transforms a position by the model-view matrix current at the call, so the identity
    // must already be loaded.
    const float origin[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, origin);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Each call returns and clears one recorded error, so the loop drains them and a later check
    // sees only its own test's errors.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The values are easy to recognise in a read-back. The projection has 2 / (5 + 3) = 0.25 in
// element 0 and -(5 - 3) / 8 = -0.25 in element 12; the model-view holds 5, 6, 7 in elements 12 to
// 14, since the later rotation and scale leave the translation column alone.
void fillBothMatrixStacks() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3.0, 5.0, -2.0, 7.0, 1.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(5.0, 6.0, 7.0);
    glRotated(20.0, 1.0, 1.0, 0.0);
    glScaled(2.0, 2.0, 2.0);
}

Matrix4 readMatrix(unsigned int which) {
    Matrix4 m{};
    glGetDoublev(which, m.data());
    return m;
}

// Only for queries that yield a single value: GL writes as many as the name defines, and there is
// room for one.
int readInt(unsigned int which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

// For queries of at most four values; elements that GL does not write stay zero.
Float4 readFloat4(unsigned int which) {
    Float4 v{};
    glGetFloatv(which, v.data());
    return v;
}

// A position comes back in eye coordinates, as transformed when it was set, not as the caller
// passed it.
Float4 readLight(unsigned int light, unsigned int parameter) {
    Float4 v{};
    glGetLightfv(light, parameter, v.data());
    return v;
}

Float4 readMaterial(unsigned int face, unsigned int parameter) {
    Float4 v{};
    glGetMaterialfv(face, parameter, v.data());
    return v;
}

bool LightSlot::operator==(const LightSlot& other) const {
    return position == other.position && diffuse == other.diffuse && specular == other.specular &&
           enabled == other.enabled;
}

LightSlot readLightSlot(unsigned int light) {
    return {readLight(light, GL_POSITION), readLight(light, GL_DIFFUSE),
            readLight(light, GL_SPECULAR), glIsEnabled(light) == GL_TRUE};
}

std::array<int, 4> readViewport() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

namespace {
// The build callback must multiply onto the current matrix and leave the matrix mode alone. The
// result is read before the pop discards it, and the caller's mode is restored last, so neither
// stack nor mode shows a change.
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

Matrix4 documentedPerspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    constexpr double kPi = 3.14159265358979323846;
    // Half the angle in radians is degrees * pi / 360: 90 degrees gives tan(pi / 4) = 1, so f = 1.
    // With planes at 1 and 3, elements 10 and 14 become -2 and -3, which takes z = -1 to depth -1
    // and z = -3 to 3 / 3 = 1.
    const double f = 1.0 / std::tan(fovyDegrees * kPi / 360.0);
    Matrix4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return m;
}

namespace {
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero, or the division yields NaN.
Vec3 unit(const Vec3& v) {
    const double length = std::hypot(v[0], v[1], v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}
double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

Matrix4 documentedLookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 f = unit({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    // Needs normalising because up need not be perpendicular to f; u below is then already of unit
    // length. From eye (0, 0, 5) to the origin with up (0, 1, 0), f = (0, 0, -1), s = (1, 0, 0), u
    // = (0, 1, 0), and the last column is 0, 0, -5, 1.
    const Vec3 s = unit(cross(f, up));
    const Vec3 u = cross(s, f);
    // Column-major: row r of the rotation is element r of each column.
    return {s[0],         u[0],         -f[0],       0.0, //
            s[1],         u[1],         -f[1],       0.0, //
            s[2],         u[2],         -f[2],       0.0, //
            -dot(s, eye), -dot(u, eye), dot(f, eye), 1.0};
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // Element (row, k) of a lies at k * 4 + row. The product applies b to a vertex
                // first, then a, the order in which GL accumulates its matrix calls.
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            m[column * 4 + row] = sum;
        }
    }
    return m;
}

Image readBackBuffer(int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(height));
    // The default alignment of 4 pads rows: 5 pixels take 15 bytes but would be stored as 16,
    // overrunning a buffer sized for tight rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    // GL gives the bottom row first.
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 3 * static_cast<std::size_t>(x);
            pixels.push_back({row[at], row[at + 1], row[at + 2]});
        }
    }
    return Image(width, height, std::move(pixels));
}

// GL keeps the pointer until endFeedback(), so the vector must not be resized or destroyed in
// between. The buffer has to be registered before the mode is switched.
void beginFeedback(std::vector<float>& buffer) {
    buffer.assign(1 << 22, 0.0f);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
}

int endFeedback() {
    // Leaving feedback mode returns the number of floats written, or a negative value if they did
    // not fit. Normal rendering is back on even when the exception follows.
    const int floats = glRenderMode(GL_RENDER);
    if (floats < 0) {
        throw std::runtime_error("GL feedback buffer overflowed");
    }
    return floats;
}

// Each record is a token followed by a payload whose length depends on it, so every case must
// advance by exactly that length. A triangle takes 11 floats: the token, the count 3 and three
// vertices of three floats.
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
        // These carry one raster position, which is skipped because it is no corner of a
        // primitive.
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            i += 3;
            break;
        case GL_PASS_THROUGH_TOKEN:
            i += 1;
            break;
        default:
            // Without a known payload length the next token cannot be found, so parsing stops
            // here.
            throw std::runtime_error("unknown GL feedback token");
        }
    }
    return feedback;
}
