#pragma once

#include "lighting/Material.h"

class Modele;

// The viewer's direct calls on GL state (initial state, clearing, lights,
// material) and its drawables. GL_LIGHTING is never enabled, so lights and
// material are held by GL without changing the black-on-white picture.
class RenderingGlobalRoutines {
public:
    RenderingGlobalRoutines() = delete;

    // GL state
    static void Init();
    static void InitView();
    static void ApplyPointLightPosition(int light, const float* position);
    // Setting a light's intensity is also what switches the light on.
    static void ApplyPointLightIntensity(int light, const float* diffuse, const float* specular);
    static void DisablePointLight(int light);
    static void ApplyMaterial(Material material);

    // Drawables
    static void DrawModel(const Modele& modele);
    static void drawSolarSystem(double angleDegrees);
    static void drawTeaPot(double size);
    static void drawScene();
};
