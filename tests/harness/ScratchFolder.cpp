/*
 * Creates a uniquely named folder through mkdtemp and ties its removal to the object's lifetime.
 * Paths handed out by file() are only joined, while copyIn() also makes the folders they need.
 */
#include "ScratchFolder.h"

#include <stdexcept>
#include <stdlib.h>

ScratchFolder::ScratchFolder(const std::string& prefix)
    : ScratchFolder(prefix, std::filesystem::temp_directory_path()) {}

ScratchFolder::ScratchFolder(const std::string& prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (!mKeep) {
        // A failed removal must not throw out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
}

std::string ScratchFolder::file(const std::string& relativePath) const {
    return (mPath / relativePath).string();
}

void ScratchFolder::copyIn(const std::string& source, const std::string& relativePath) const {
    const std::filesystem::path target = file(relativePath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
}
