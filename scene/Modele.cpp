#include "scene/Modele.h"

#include "loading/WrapperAssimp.h"
#include "scene/FramesData.h"

#include <GL/gl.h>
#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* kModelPath = "./fichiers3DS/greek_sculpture.3ds";
// Where an installed viewer's model is, from the folder of the program: the
// data folder of the same prefix, /usr, /usr/local or ~/.local alike.
constexpr const char* kInstalledModelPath = "../share/viewer/fichiers3DS/greek_sculpture.3ds";
constexpr double kOpeningAngle = 0.8726646259971648; // 50 degrees, in radians
constexpr double kZNear = 0.2;
constexpr double kZFar = 100000.0;

double aspectRatio(std::uint32_t width, std::uint32_t height) {
    return static_cast<double>(width) / static_cast<double>(height);
}

// A window of height 0 has no aspect ratio. A model built that way starts
// square, and a resize to it keeps the last valid ratio, so no infinity or NaN
// ever reaches the projection.
double initialAspectRatio(std::uint32_t width, std::uint32_t height) {
    return height == 0 ? 1.0 : aspectRatio(width, height);
}

bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The model in the working folder, as the viewer has always read it. Where
// there is none there, an installed viewer started in another folder (`cd ~
// && viewer`) reads the copy installed beside it. With neither, the load is
// tried, and reported, at the working folder's path.
std::string modelPath() {
    if (exists(kModelPath)) {
        return kModelPath;
    }
    char* programFolder = SDL_GetBasePath();
    if (programFolder == nullptr) {
        return kModelPath;
    }
    const std::string installed = std::string(programFolder) + kInstalledModelPath;
    SDL_free(programFolder);
    return exists(installed) ? installed : kModelPath;
}

} // namespace

Modele::Modele(std::uint32_t largeurFenetre, std::uint32_t hauteurFenetre)
    : mLargeurFenetre(largeurFenetre), mHauteurFenetre(hauteurFenetre), mAngleRotation(0.0),
      mPasRotation(0.3), mSelection(kSolarSystem),
      mCamera(kOpeningAngle, initialAspectRatio(largeurFenetre, hauteurFenetre), kZNear, kZFar, 0.0,
              0.0, 9 * zCam, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0),
      mDefaultMaterial(0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 110.0f) {
    FramesData::Init();
    WrapperAssimp::getInstance()->rechargeScene(modelPath());
    if (!mLightSources.AddSource(LightSourceData::kCameraRepere, GL_LIGHT0, 0.0f, 0.0f, 10.0f, 0.6f,
                                 0.6f, 0.6f, 0.6f, 0.6f, 0.6f)) {
        std::fputs("impossible b3da mni", stderr);
    }
}

void Modele::Update() {
    // The report goes out before the frame it counted is drawn.
    if (FramesData::Update()) {
        std::fprintf(stderr, "%s\n", FramesData::getDescriptionFPS());
    }
    mAngleRotation += mPasRotation;
    mDisplayManager.Affichage(*this);
}

void Modele::Redimensionnement(std::uint32_t largeurFenetre, std::uint32_t hauteurFenetre) {
    mLargeurFenetre = largeurFenetre;
    mHauteurFenetre = hauteurFenetre;
    if (hauteurFenetre != 0) {
        mCamera.SetMAspect(aspectRatio(largeurFenetre, hauteurFenetre));
    }
    mDisplayManager.setWindowChanged();
}

void Modele::UpdateMouseMotion(int dx, int dy) {
    const double* pointDeVisee = mCamera.getMPointDeVisee();
    mCamera.SetpointDeViseX(pointDeVisee[0] + static_cast<double>(dx));
    mCamera.SetpointDeViseZ(pointDeVisee[2] + static_cast<double>(dy));
}

void Modele::rotateView(double angle) {
    mCamera.SetpositionX(std::sin(angle) * (9 * zCam));
    mCamera.SetpositionZ(std::cos(angle) * (-9 * zCam));
    // Multiplies the last frame's model-view matrix; the next frame starts afresh
    // from the identity, so the new eye shows from then on.
    mCamera.ApplyCameraCoordinates();
}
