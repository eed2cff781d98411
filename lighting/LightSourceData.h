#pragma once

#include <vector>

// The scene's point lights, kept in two lists by frame of reference ("repère"):
// repère 1 is the camera frame, any other value the world frame. A GL light slot
// appears at most once across both lists, and each list keeps insertion order.
class LightSourceData {
public:
    class PointLightSource; // defined in lighting/PointLightSource.h

    static constexpr int kCameraRepere = 1;
    static constexpr int kWorldRepere = 0; // as is every value but 1

    LightSourceData();
    ~LightSourceData();
    LightSourceData(const LightSourceData&) = delete;
    LightSourceData& operator=(const LightSourceData&) = delete;

    bool AddSource(int repere, int lightId, float x, float y, float z, float diffuseRed,
                   float diffuseGreen, float diffuseBlue, float specularRed, float specularGreen,
                   float specularBlue);
    bool DeleteSource(int lightId);

    // otherList picks the list that does NOT hold the repère.
    std::vector<PointLightSource>& GetSourcesByRepere(int repere, bool otherList);
    const std::vector<PointLightSource>& GetSourcesByRepere(int repere, bool otherList) const;

    // Positions are transformed by the model-view matrix current at the call,
    // which is what gives the repère its meaning.
    void ApplyLightPositions(int repere) const;
    void ApplyLightIntensities() const;
    void DisableLightSources(int repere);

private:
    std::vector<PointLightSource> cameraSources;
    std::vector<PointLightSource> worldSources;
};
