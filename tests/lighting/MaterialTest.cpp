#include "lighting/Material.h"

#include <gtest/gtest.h>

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
