// A material keeps the ten values it is built with, each colour with an
// opaque alpha, unclamped and unrounded, and its copies own their own. (The
// scene model's default material, as GL holds it, is ModeleTest's.)
#include "lighting/Material.h"

#include "CaseTable.h"
#include "Comparisons.h"

#include <gtest/gtest.h>

namespace {

// A material's ten values, each colour written as it must read back: the three
// components given to the constructor and an alpha of 1.
struct MaterialCase : NamedCase {
    Float4 ambient, diffuse, specular;
    float shininess;
};

Material build(const MaterialCase& c) {
    return Material(c.ambient[0], c.ambient[1], c.ambient[2], c.diffuse[0], c.diffuse[1],
                    c.diffuse[2], c.specular[0], c.specular[1], c.specular[2], c.shininess);
}

// Compares all thirteen floats exactly: nothing may be clamped or rounded.
void expectHolds(const Material& material, const MaterialCase& c) {
    EXPECT_EQ(toFloat4(material.getAmbient()), c.ambient);
    EXPECT_EQ(toFloat4(material.getDiffuse()), c.diffuse);
    EXPECT_EQ(toFloat4(material.getSpecular()), c.specular);
    EXPECT_EQ(material.getShininess(), c.shininess);
}

const MaterialCase kMaterialCases[] = {
    {{"EveryValueDistinct"},
     {0.1f, 0.2f, 0.3f, 1.0f},
     {0.4f, 0.5f, 0.6f, 1.0f},
     {0.7f, 0.8f, 0.9f, 1.0f},
     64.0f},
    // Beyond what GL accepts for colours (0..1) and shininess (0..128).
    {{"OutOfRange"},
     {-0.5f, 2.0f, 1e9f, 1.0f},
     {-1.0f, 0.0f, 3.5f, 1.0f},
     {255.0f, -255.0f, 1.5f, 1.0f},
     1000.0f},
    {{"MixedValues"},
     {0.2f, 0.3f, 0.4f, 1.0f},
     {1.5f, -1.0f, 0.0f, 1.0f},
     {7.0f, 8.0f, 9.0f, 1.0f},
     300.0f},
    {{"NegativeShininess"},
     {0.0f, 0.0f, 0.0f, 1.0f},
     {0.0f, 0.0f, 0.0f, 1.0f},
     {0.0f, 0.0f, 0.0f, 1.0f},
     -5.0f},
};

class MaterialValuesTest : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialValuesTest, StoresEveryValueUnchangedWithOpaqueAlphas) {
    expectHolds(build(GetParam()), GetParam());
}

TEST_P(MaterialValuesTest, CopiesHoldTheSameThirteenValues) {
    const Material original = build(GetParam());
    const Material constructed(original);
    Material assigned(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    assigned = original;
    expectHolds(constructed, GetParam());
    expectHolds(assigned, GetParam());
    // Each copy owns its colours; the getters do not point into the original.
    EXPECT_NE(constructed.getAmbient(), original.getAmbient());
}

INSTANTIATE_TEST_SUITE_P(Material, MaterialValuesTest, ::testing::ValuesIn(kMaterialCases),
                         CaseName());

} // namespace
