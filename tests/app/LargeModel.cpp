/*
 * Builds a sculpture in memory from a face target, then exports it for tests that need a long
 * load.
 */
#include "LargeModel.h"

#include "GreekSculpture.h"
#include "ModelWriter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {
constexpr std::size_t kLargeModelFaces = 300000;
}

void writeLargeSculpture(const std::filesystem::path& modelPath) {
    std::filesystem::create_directories(modelPath.parent_path());
    const GreekSculpture sculpture = GreekSculpture::withFaceTarget(kLargeModelFaces);
    std::string error;
    // A failed ASSERT returns from this void function only; the caller runs on unless it checks
    // for the failure.
    ASSERT_TRUE(ModelWriter::write(sculpture.meshes(), modelPath.string(), "3ds", &error)) << error;
}
