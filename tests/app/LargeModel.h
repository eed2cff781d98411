#pragma once

#include <filesystem>

// Writes our sculpture at some 300,000 faces, in meshes of at most 21,844 (what
// a 3DS mesh holds once the importer un-shares its vertices), as a .3ds file:
// a model far larger than the committed one, to load and draw under load.
// Fails the current test if it cannot be written.
void writeLargeSculpture(const std::filesystem::path& modelPath);
