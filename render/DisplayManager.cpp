#include "render/DisplayManager.h"

#include "render/GeometricTransform.h"
#include "render/RenderingGlobalRoutines.h"
#include "scene/Modele.h"

namespace {
constexpr int kCameraFrame = 1;
constexpr int kWorldFrame = 0;
} // namespace

DisplayManager::DisplayManager() : mWindowChanged(true) {
    RenderingGlobalRoutines::Init();
}

void DisplayManager::Affichage(const Modele& modele) {
    if (mWindowChanged) {
        Redimensionnement(modele);
        mWindowChanged = false;
    }
    RenderingGlobalRoutines::InitView();
    Camera::ClearModelView();
    // Camera-frame lights are placed under the identity, so they follow the eye;
    // world-frame lights are placed after the viewing transform, so they stay put.
    modele.getLightSources().ApplyLightPositions(kCameraFrame);
    modele.getCamera().ApplyCameraCoordinates();
    modele.getLightSources().ApplyLightPositions(kWorldFrame);
    modele.getLightSources().ApplyLightIntensities();
    modele.ApplyModelTransform();
    RenderingGlobalRoutines::ApplyMaterial(modele.getDefaultMaterial());
    RenderingGlobalRoutines::DrawModel(modele);
}

void DisplayManager::Redimensionnement(const Modele& modele) {
    GeometricTransform::Viewport(0, 0, modele.getLargeurFenetre(), modele.getHauteurFenetre());
    Camera::ClearProjection();
    modele.getCamera().ApplyPerspectiveProjection();
}
