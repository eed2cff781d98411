#pragma once

#include "lighting/LightSourceData.h"

// One positional GL light: the slot it drives (GL_LIGHT0 + i), its position with
// w = 1.0, and its diffuse and specular intensities with alpha = 1.0. Plain data,
// copied by value within the registry; it never changes after construction.
class LightSourceData::PointLightSource {
public:
    PointLightSource(int lightId, float x, float y, float z, float diffuseRed, float diffuseGreen,
                     float diffuseBlue, float specularRed, float specularGreen, float specularBlue);

    // Loads the position; GL transforms it by the current model-view matrix.
    void ApplyPosition() const;
    // Loads diffuse then specular intensity, then switches the slot on.
    void ApplyIntensity() const;
    void Disable() const;

    int getLightId() const { return lightId; }
    const float* getLightPosition() const { return lightPosition; }
    const float* getDiffuseIntensity() const { return diffuseIntensity; }
    const float* getSpecularIntensity() const { return specularIntensity; }

private:
    int lightId;
    float lightPosition[4];
    float diffuseIntensity[4];
    float specularIntensity[4];
};
