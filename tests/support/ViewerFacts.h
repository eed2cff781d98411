#pragma once

#include <array>
#include <string>

// What the viewer is meant to be, written out once for every test: the texts it
// shows and prints, the camera it starts with, its projection planes, its light
// and its material. The tests own these values instead of reading the
// program's constants, so that a wrong constant in the program fails a test.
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
constexpr const char* kFrameRateStart = "00 Frames en 00s, FPS: --";
constexpr const char* kLoadedLine = "Scene uploaded successfully\n"; // a load's report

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
constexpr double kTurnRadius = 5400.0; // of the eye's circle under a left drag

// Key steps: x, y, z and Up/Down move the eye by 100, Left/Right the aim by 5,
// e and r scale the eye's distance from the aim by 1.1, a changes the opening
// angle by pi / 18 (ten degrees).
constexpr double kEyeStep = 100.0;
constexpr double kAimStep = 5.0;
constexpr double kZoomFactor = 1.1;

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
