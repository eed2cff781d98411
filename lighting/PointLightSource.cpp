/*
 * Forwards one light's stored slot and arrays to RenderingGlobalRoutines, and records nothing
 * about whether the slot is on, so switching it off leaves the stored values ready to be applied
 * again.
 */
#include "lighting/PointLightSource.h"

#include "render/RenderingGlobalRoutines.h"

// With w at 1.0, fixed-function GL takes x, y, z as a point in space; 0 would make them a
// direction.
LightSourceData::PointLightSource::PointLightSource(int lightId, float x, float y, float z,
                                                    float diffuseRed, float diffuseGreen,
                                                    float diffuseBlue, float specularRed,
                                                    float specularGreen, float specularBlue)
    : lightId(lightId),
      lightPosition{x, y, z, 1.0f},
      diffuseIntensity{diffuseRed, diffuseGreen, diffuseBlue, 1.0f},
      specularIntensity{specularRed, specularGreen, specularBlue, 1.0f} {}

void LightSourceData::PointLightSource::ApplyPosition() const {
    RenderingGlobalRoutines::ApplyPointLightPosition(lightId, lightPosition);
}

void LightSourceData::PointLightSource::ApplyIntensity() const {
    RenderingGlobalRoutines::ApplyPointLightIntensity(lightId, diffuseIntensity, specularIntensity);
}

void LightSourceData::PointLightSource::Disable() const {
    RenderingGlobalRoutines::DisablePointLight(lightId);
}
