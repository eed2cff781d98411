#pragma once

#include "lighting/LightSourceData.h"
#include "lighting/Material.h"
#include "render/DisplayManager.h"
#include "scene/Camera.h"

#include <cstdint>

// The unit of camera distance: the eye starts at 9 * zCam and rotateView keeps
// it on a circle of radius 9 * |zCam| about the vertical axis.
inline constexpr double zCam = -600.0;

// What is shown and how: window size, camera, lights, material, the selected
// scene and the solar system's animation angle. Building one needs a current GL
// context, because its display manager sets the initial GL state.
class Modele {
public:
    enum Scene : std::uint8_t { kSolarSystem = 0, kTeaPot = 1, kLoadedScene = 2 };

    Modele(std::uint32_t largeurFenetre, std::uint32_t hauteurFenetre);
    Modele(const Modele&) = delete;
    Modele& operator=(const Modele&) = delete;

    // Counts the frame, advances the animation and draws into the back buffer.
    void Update();
    // Stores the size and marks the display; the next frame applies it.
    void Redimensionnement(std::uint32_t largeurFenetre, std::uint32_t hauteurFenetre);
    // Moves the aim point by dx along x and dy along z; draws nothing.
    void UpdateMouseMotion(int dx, int dy);
    // Puts the eye on its circle at that angle (radians) and applies the view.
    void rotateView(double angle);
    void SetSelection(int selection) { mSelection = selection; }

    int getSelection() const { return mSelection; }
    Camera& getCamera() { return mCamera; }
    const Camera& getCamera() const { return mCamera; }
    const LightSourceData& getLightSources() const { return mLightSources; }
    const Material& getDefaultMaterial() const { return mDefaultMaterial; }
    std::uint32_t getLargeurFenetre() const { return mLargeurFenetre; }
    std::uint32_t getHauteurFenetre() const { return mHauteurFenetre; }
    double getMAngleRotation() const { return mAngleRotation; }
    const DisplayManager& getMDisplayManager() const { return mDisplayManager; }
    // The scenes are drawn in their own coordinates: there is no model transform.
    void ApplyModelTransform() const {}

private:
    std::uint32_t mLargeurFenetre;
    std::uint32_t mHauteurFenetre;
    double mAngleRotation;
    double mPasRotation;
    std::int32_t mSelection;
    DisplayManager mDisplayManager;
    Camera mCamera;
    LightSourceData mLightSources;
    Material mDefaultMaterial;
};
