#include "lighting/Material.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

TEST(Material, CompletesEachColourWithOpaqueAlpha) {
    const Material material(0.2f, 0.3f, 0.4f, 1.5f, -1.0f, 0.0f, 7.0f, 8.0f, 9.0f, 300.0f);
    const float* ambient = material.getAmbient();
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(material.getDiffuse()[1], -1.0f);
    EXPECT_FLOAT_EQ(material.getDiffuse()[3], 1.0f);
    EXPECT_FLOAT_EQ(material.getSpecular()[2], 9.0f);
    EXPECT_FLOAT_EQ(material.getSpecular()[3], 1.0f);
    EXPECT_FLOAT_EQ(material.getShininess(), 300.0f);
}

namespace {

using Float4 = std::array<float, 4>;

Float4 toFloat4(const float* values) {
    return {values[0], values[1], values[2], values[3]};
}

struct MaterialValues {
    const char* name;
    float ar, ag, ab, dr, dg, db, sr, sg, sb, shininess;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MaterialValues& c, std::ostream* out) {
    *out << c.name;
}

Material build(const MaterialValues& v) {
    return Material(v.ar, v.ag, v.ab, v.dr, v.dg, v.db, v.sr, v.sg, v.sb, v.shininess);
}

// Compares all thirteen floats exactly: nothing may be clamped or rounded.
void expectHolds(const Material& material, const MaterialValues& v) {
    EXPECT_EQ(toFloat4(material.getAmbient()), (Float4{v.ar, v.ag, v.ab, 1.0f}));
    EXPECT_EQ(toFloat4(material.getDiffuse()), (Float4{v.dr, v.dg, v.db, 1.0f}));
    EXPECT_EQ(toFloat4(material.getSpecular()), (Float4{v.sr, v.sg, v.sb, 1.0f}));
    EXPECT_EQ(material.getShininess(), v.shininess);
}

class MaterialValuesTest : public ::testing::TestWithParam<MaterialValues> {};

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

INSTANTIATE_TEST_SUITE_P(Material, MaterialValuesTest,
                         ::testing::Values(
                             // The scene model's default material.
                             MaterialValues{"ViewerDefault", 0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f,
                                            1.0f, 1.0f, 1.0f, 110.0f},
                             MaterialValues{"EveryValueDistinct", 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                            0.6f, 0.7f, 0.8f, 0.9f, 64.0f},
                             // Beyond what GL accepts for colours (0..1) and shininess (0..128).
                             MaterialValues{"OutOfRange", -0.5f, 2.0f, 1e9f, -1.0f, 0.0f, 3.5f,
                                            255.0f, -255.0f, 1.5f, 1000.0f},
                             MaterialValues{"NegativeShininess", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, 0.0f, -5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
