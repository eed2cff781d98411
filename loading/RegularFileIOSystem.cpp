#include "loading/RegularFileIOSystem.h"

#include "loading/RegularFileStream.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>

namespace {
bool isRegularFile(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
} // namespace

bool RegularFileIOSystem::Exists(const char* path) const {
    return isRegularFile(path);
}

Assimp::IOStream* RegularFileIOSystem::Open(const char* path, const char* mode) {
    if (!isRegularFile(path)) {
        return nullptr;
    }
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) {
        recordFailure("open", path, errno);
        return nullptr;
    }
    return new RegularFileStream(file, path, *this);
}

void RegularFileIOSystem::recordFailure(const char* what, const std::string& path, int error) {
    mFailure = std::string("Cannot ") + what + " \"" + path +
               "\": " + std::generic_category().message(error);
}
