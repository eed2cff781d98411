#pragma once

// A fixed-function surface material: ambient, diffuse and specular colours and a
// shininess exponent. Each colour is four contiguous floats (red, green, blue,
// alpha) so that a pointer to it goes straight to glMaterialfv. The record is
// immutable and copied by value; alpha is always 1.0.
class Material {
public:
    Material(float ambientRed, float ambientGreen, float ambientBlue, float diffuseRed,
             float diffuseGreen, float diffuseBlue, float specularRed, float specularGreen,
             float specularBlue, float shininess);

    const float* getAmbient() const { return ambient; }
    const float* getDiffuse() const { return diffuse; }
    const float* getSpecular() const { return specular; }
    float getShininess() const { return shininess; }

private:
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float shininess;
};
