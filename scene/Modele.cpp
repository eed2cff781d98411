#include "scene/Modele.h"

#include "loading/ModelLocation.h"
#include "loading/WrapperAssimp.h"
#include "scene/FramesData.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace {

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

} // namespace

Modele::Modele(std::uint32_t largeurFenetre, std::uint32_t hauteurFenetre)
    : mLargeurFenetre(largeurFenetre),
      mHauteurFenetre(hauteurFenetre),
      mAngleRotation(0.0),
      mPasRotation(0.3),
      mSelection(kSolarSystem),
      mCamera(kOpeningAngle, initialAspectRatio(largeurFenetre, hauteurFenetre), kZNear, kZFar, 0.0,
              0.0, 9 * zCam, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0),
      mDefaultMaterial(0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 110.0f) {
    FramesData::Init();
    WrapperAssimp::getInstance()->rechargeScene(ModelLocation::path());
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
