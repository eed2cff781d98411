#pragma once

#include <array>
#include <chrono>
#include <string>

// What the viewer is meant to be, written out once for every test: the texts it
// shows and prints, the camera it starts with, its projection planes and start
// projection, its scenes' geometry, its light and its material. The tests own these values instead
// of reading the program's constants, so that a wrong constant in the program fails a test.
namespace ViewerFacts {

constexpr const char* kTitle = "Mon Application SDL/OpenGL";
constexpr int kWindowWidth = 700;
constexpr int kWindowHeight = 700;
constexpr const char* kModelPath = "fichiers3DS/greek_sculpture.3ds"; // from the working folder

// Console lines, byte for byte. Key echoes are "La touche " + SDL's name + kKeyEchoEnd.
constexpr const char* kLoaded = "Scene uploaded successfully";
constexpr const char* kLoadError = "erreur : "; // followed by Assimp's reason
constexpr const char* kKeyEchoStart = "La touche ";
constexpr const char* kKeyEchoEnd = " a été enfoncée\n";
constexpr const char* kUnhandledEvent = "Événement non géré\n";
constexpr const char* kLightRefused = "impossible b3da mni"; // no newline
// What --version and --help print on standard output, before any start-up.
constexpr const char* kVersionLine = "viewer 1.0.0\n";
constexpr const char* kUsageStart = "Usage: viewer [--help | --version | GLUT X options]\n";
// The reason a load gives for a path that is there but no regular file.
constexpr const char* kNotRegularFile = "not a regular file";
constexpr const char* kFrameRateStart = "00 Frames en 00s, FPS: --";
// Every line the program itself can print on its console, each by a part of
// it that never changes: the manual page and the README's table of what it
// prints must show each.
constexpr const char* kConsoleTexts[] = {
    kKeyEchoStart,
    "a été enfoncée",
    kLoaded,
    kLoadError,
    "Frames, en",
    "s, soit",
    "FPS",
    "Événement non géré",
    kLightRefused,
    "no display to show the window on: ",
    "SDL_Init: ",
    "SDL_CreateWindow: ",
    "SDL_GL_CreateContext: ",
    "Usage: viewer",
    "viewer 1.0.0",
    "viewer: write error: ",
    "viewer: unknown option '",
    "Try 'viewer --help'.",
};
// SIGINT or SIGTERM again within this of the first is the first request
// delivered again (as `timeout` delivers it twice); later, a second request.
constexpr auto kSameRequestWindow = std::chrono::milliseconds(100);
// A request that comes before the event loop runs waits this long for it at
// most; then the viewer ends, killed by the request's signal.
constexpr auto kStartDeadline = std::chrono::seconds(10);

// A successful load's report, as it goes out: kLoaded and its newline.
inline const std::string kLoadedLine = std::string(kLoaded) + "\n";

// The line a key press prints, from SDL's name of the key ("X", "Left Shift", "Up").
inline std::string keyEcho(const std::string& sdlName) {
    return kKeyEchoStart + sdlName + kKeyEchoEnd;
}

// The start camera. The opening angle is 50 degrees in radians, 5 * pi / 18,
// handed to gluPerspective unconverted (which reads it as 0.87 degrees).
constexpr double kOpeningAngle = 0.8726646259971648;
constexpr double kNear = 0.2;
constexpr double kFar = 100000.0;
constexpr std::array<double, 3> kEye = {0.0, 0.0, -5400.0}; // 9 * zCam, zCam = -600
constexpr std::array<double, 3> kAim = {0.0, 0.0, 0.0};
constexpr std::array<double, 3> kUp = {0.0, 1.0, 0.0};

// The projection of the start camera in a square window, column-major, as
// gluPerspective(kOpeningAngle, 1, kNear, kFar) must load it. GLU reads the
// angle as degrees: f = cot(fovy / 2), and fovy / 2 = 0.4363323129985824
// degrees is x = 0.0076154354946677 radians, cot x = 1 / x - x / 3 - ... =
// 131.3097155121569 (had the angle been turned into 50 degrees, f would be
// cot 25 degrees = 2.1445). The depth terms are (far + near) / (near - far) =
// 100000.2 / -99999.8 = -1.000004000008 and 2 far near / (near - far) =
// 40000 / -99999.8 = -0.4000008000016; the -1 copies -z into w.
// The matrix keeps one column to a line, which clang-format's releases
// would each lay out their own way.
// clang-format off
constexpr std::array<double, 16> kStartProjection = {{
    131.3097155121569, 0.0, 0.0, 0.0, // column 0
    0.0, 131.3097155121569, 0.0, 0.0, // column 1
    0.0, 0.0, -1.000004000008, -1.0,  // column 2
    0.0, 0.0, -0.4000008000016, 0.0,  // column 3
}};
// clang-format on

// The scenes, in their own units. The solar system: a wire sphere of radius 10
// at the origin and one of radius 5 whose centre orbits it 30 units out, in the
// x-y plane, turned about -z by a quarter of the animation angle (degrees). The
// teapot: freeglut's wire teapot of size 5 at the origin.
constexpr double kCentralRadius = 10.0;
constexpr double kOrbitRadius = 30.0;
constexpr double kOrbitingRadius = 5.0;
constexpr double kOrbitPerAngle = 0.25;
constexpr double kTeapotSize = 5.0;

// The one light, on GL_LIGHT0 in the camera frame, and the default material.
constexpr std::array<float, 4> kLightPosition = {0.0f, 0.0f, 10.0f, 1.0f};
constexpr std::array<float, 4> kLightIntensity = {0.6f, 0.6f, 0.6f, 1.0f}; // diffuse and specular
constexpr std::array<float, 4> kAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr std::array<float, 4> kDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::array<float, 4> kSpecular = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kShininess = 110.0f;

// The animation: the solar system's angle grows by 0.3 degrees a frame.
constexpr double kAngleStep = 0.3;

} // namespace ViewerFacts
