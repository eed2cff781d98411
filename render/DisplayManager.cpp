#include "render/DisplayManager.h"

#include "lighting/LightSourceData.h"
#include "render/GeometricTransform.h"
#include "render/RenderingGlobalRoutines.h"
#include "scene/Modele.h"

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
    modele.getLightSources().ApplyLightPositions(LightSourceData::kCameraRepere);
    modele.getCamera().ApplyCameraCoordinates();
    modele.getLightSources().ApplyLightPositions(LightSourceData::kWorldRepere);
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
