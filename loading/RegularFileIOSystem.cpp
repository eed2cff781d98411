#include "loading/RegularFileIOSystem.h"

#include <sys/stat.h>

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
    return DefaultIOSystem::Open(path, mode);
}
