#pragma once

#include <filesystem>
#include <string>

// A file's whole content as bytes; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);
// Writes `bytes` as the whole file, creating its folders; false on failure.
bool writeFileBytes(const std::filesystem::path& path, const std::string& bytes);
