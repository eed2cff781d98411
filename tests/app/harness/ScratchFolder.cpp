/*
 * Makes a uniquely named temporary folder, resolves paths inside it and deletes the whole tree at
 * the end unless told to keep it.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

ScratchFolder::ScratchFolder() {
    const std::filesystem::path pattern =
        std::filesystem::temp_directory_path() / "viewer-e2e-XXXXXX";
    std::string name = pattern.string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy; name
    // keeps the pattern for the error message.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + name);
    }
    mPath = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    if (!mKeep) {
        // With an error_code, remove_all reports failure instead of throwing, which would
        // terminate the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
}

std::string ScratchFolder::file(const std::string& relativePath) const {
    return (std::filesystem::path(mPath) / relativePath).string();
}

void ScratchFolder::copyIn(const std::string& source, const std::string& relativePath) const {
    const std::filesystem::path target = file(relativePath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
}
