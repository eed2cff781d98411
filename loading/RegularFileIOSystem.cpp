/*
 * Opens model files for Assimp as read-only streams and keeps one text for the latest failure. A
 * path passes two checks, first by name and then by descriptor, before a stream takes the file
 * over. Later read errors come back through a callback into the same text, and since that callback
 * holds this object, it must outlive its streams.
 */
#include "loading/RegularFileIOSystem.h"

#include "loading/RegularFileStream.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

} // namespace

bool RegularFileIOSystem::Exists(const char* path) const {
    struct stat status = {};
    // Only ENOENT counts as absent: for "a.3ds/b", where a.3ds is a file, stat gives ENOTDIR and
    // the answer is true.
    return stat(path, &status) == 0 || errno != ENOENT;
}

Assimp::IOStream* RegularFileIOSystem::Open(const char* path, const char* /*mode*/) {
    if (!namesRegularFile(path)) {
        return nullptr;
    }
    // O_NONBLOCK: a FIFO swapped in since the look opens at once instead of
    // waiting for a writer.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor == -1) {
        if (errno != ENOENT) {
            recordFailure("open", path, systemReason(errno));
        }
        return nullptr;
    }
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        recordFailure("open", path, "not a regular file");
        close(descriptor);
        return nullptr;
    }
    // Reads of a regular file never wait anyway; stdio expects a blocking one.
    std::FILE* file = nullptr;
    // Clears O_NONBLOCK; F_SETFL leaves the access mode and close-on-exec as they were.
    if (fcntl(descriptor, F_SETFL, 0) == 0) {
        file = fdopen(descriptor, "rb");
    }
    if (file == nullptr) {
        recordFailure("open", path, systemReason(errno));
        // Without a FILE the descriptor still belongs to this function; once fdopen succeeds,
        // fclose closes it.
        close(descriptor);
        return nullptr;
    }
    // Copied because the callback runs on later reads, when the caller's path may be gone.
    const std::string name = path;
    return new RegularFileStream(
        file, [this, name](int error) { recordFailure("read", name, systemReason(error)); });
}

void RegularFileIOSystem::Close(Assimp::IOStream* stream) {
    delete stream;
}

bool RegularFileIOSystem::namesRegularFile(const char* path) {
    struct stat status = {};
    if (stat(path, &status) != 0) {
        if (errno != ENOENT) {
            recordFailure("open", path, systemReason(errno));
        }
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        recordFailure("open", path, "not a regular file");
        return false;
    }
    return true;
}

void RegularFileIOSystem::recordFailure(const char* what, const std::string& path,
                                        const std::string& reason) {
    mFailure = std::string("Cannot ") + what + " \"" + path + "\": " + reason;
}
