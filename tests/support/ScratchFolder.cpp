/*
 * Creates a uniquely named folder with mkdtemp and removes it on destruction.
 */
#include "ScratchFolder.h"

#include <stdexcept>
#include <stdlib.h>

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Taking an error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}
