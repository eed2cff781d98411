#pragma once

#include "CameraProjection.h"
#include "Image.h"

#include <gtest/gtest.h>

// What the viewer's scenes must look like through a given camera: black wire
// geometry on a white frame, at the places the camera puts them.
class ScenePictures {
public:
    // The solar system's animation angle grows with every frame drawn since start-up.
    static CameraProjection::Vec3 orbitingSphereCentre(int framesDrawn);

    // A cleared white frame with only the two spheres of ViewerFacts: the
    // central one at the origin and the orbiting one on its orbit.
    static ::testing::AssertionResult
    showsSolarSystem(const Image& picture, const CameraProjection& camera, int framesDrawn);
    // A white frame with the teapot about the origin and nothing else.
    static ::testing::AssertionResult showsTeapot(const Image& picture,
                                                  const CameraProjection& camera);
    // Most of a drawn frame is the white clear colour.
    static bool isDrawnFrame(const Image& picture);
};
