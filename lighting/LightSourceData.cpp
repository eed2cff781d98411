/*
 * Registers point lights in a camera-frame list and a world-frame list, and replays them into GL
 * on request. Adding and deleting look an id up in both lists, so a GL slot is held by one light
 * at most. Adding sends nothing to GL: a light shows up once its position and its intensities have
 * been applied, and deleting leaves its slot as it was.
 */
#include "lighting/LightSourceData.h"

#include "lighting/PointLightSource.h"

#include <algorithm>

namespace {

using Sources = std::vector<LightSourceData::PointLightSource>;

Sources::const_iterator findLight(const Sources& sources, int lightId) {
    return std::find_if(sources.begin(), sources.end(),
                        [lightId](const auto& light) { return light.getLightId() == lightId; });
}

bool removeLight(Sources& sources, int lightId) {
    const auto light = findLight(sources, lightId);
    if (light == sources.end()) {
        return false;
    }
    sources.erase(light); // erase shifts the later lights up, keeping their order
    return true;
}

} // namespace

LightSourceData::LightSourceData() = default;

// Defined here, where PointLightSource is complete, so the vectors can be destroyed.
LightSourceData::~LightSourceData() = default;

bool LightSourceData::AddSource(int repere, int lightId, float x, float y, float z,
                                float diffuseRed, float diffuseGreen, float diffuseBlue,
                                float specularRed, float specularGreen, float specularBlue) {
    const Sources& otherFrame = GetSourcesByRepere(repere, true);
    Sources& ownFrame = GetSourcesByRepere(repere, false);
    // Two entries with one id would drive the same GL slot, and whichever was applied last would
    // win, so a duplicate in either list is refused and changes nothing.
    if (findLight(otherFrame, lightId) != otherFrame.end() ||
        findLight(ownFrame, lightId) != ownFrame.end()) {
        return false;
    }
    ownFrame.emplace_back(lightId, x, y, z, diffuseRed, diffuseGreen, diffuseBlue, specularRed,
                          specularGreen, specularBlue);
    return true;
}

bool LightSourceData::DeleteSource(int lightId) {
    // Stops at the first list that held the id, which is enough because AddSource admits an id
    // once across both.
    return removeLight(cameraSources, lightId) || removeLight(worldSources, lightId);
}

Sources& LightSourceData::GetSourcesByRepere(int repere, bool otherList) {
    // The inequality works as an exclusive or. Repère 1 gives the camera list with otherList false
    // (true != false) and the world list with otherList true; repère 0 gives the reverse.
    const bool cameraFrame = (repere == kCameraRepere) != otherList;
    return cameraFrame ? cameraSources : worldSources;
}

const Sources& LightSourceData::GetSourcesByRepere(int repere, bool otherList) const {
    const bool cameraFrame = (repere == kCameraRepere) != otherList;
    return cameraFrame ? cameraSources : worldSources;
}

void LightSourceData::ApplyLightPositions(int repere) const {
    for (const auto& light : GetSourcesByRepere(repere, false)) {
        light.ApplyPosition();
    }
}

void LightSourceData::ApplyLightIntensities() const {
    for (const auto& light : cameraSources) {
        light.ApplyIntensity();
    }
    for (const auto& light : worldSources) {
        light.ApplyIntensity();
    }
}

// The entries stay registered, so the next ApplyLightIntensities switches these slots on again.
void LightSourceData::DisableLightSources(int repere) {
    for (const auto& light : GetSourcesByRepere(repere, false)) {
        light.Disable();
    }
}
