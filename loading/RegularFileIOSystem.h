#pragma once

#include <assimp/DefaultIOSystem.h>

#include <string>

// Assimp's standard file access, restricted to regular files, that keeps the
// system's reason when a regular file cannot be opened or read.
//
// Opening a FIFO blocks until something writes to it, and a device may never
// end, so the loader would hang at start-up on such a path; refused here, it
// fails like a missing file, with the importer's own error text.
//
// Assimp hears of a failed open or read only as a missing stream or a short
// count, and says "Could not open" or "empty or corrupt" of a file that is
// fine but for its permissions or its disk. The reason is kept here instead
// ("Permission denied", "Input/output error", "Too many open files"), for the
// loader to report.
class RegularFileIOSystem : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* path) const override;
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;

    // The latest failure since clearFailure(), as "Cannot read "PATH": REASON";
    // empty if none.
    const std::string& getFailure() const { return mFailure; }
    void clearFailure() { mFailure.clear(); }
    // Keeps the failure of `what` ("open", "read") on `path`, errno `error`.
    void recordFailure(const char* what, const std::string& path, int error);

private:
    std::string mFailure;
};
