/*
 * Packs nine loose colour components into three four-float arrays, appending 1.0 to each as its
 * alpha, and stores the shininess as given.
 */
#include "lighting/Material.h"

Material::Material(float ambientRed, float ambientGreen, float ambientBlue, float diffuseRed,
                   float diffuseGreen, float diffuseBlue, float specularRed, float specularGreen,
                   float specularBlue, float shininess)
    : ambient{ambientRed, ambientGreen, ambientBlue, 1.0f},
      diffuse{diffuseRed, diffuseGreen, diffuseBlue, 1.0f},
      specular{specularRed, specularGreen, specularBlue, 1.0f},
      shininess(shininess) {}
