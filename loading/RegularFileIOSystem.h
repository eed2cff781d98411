#pragma once

#include <assimp/DefaultIOSystem.h>

// Assimp's standard file access, restricted to regular files. Opening a FIFO
// blocks until something writes to it, and a device may never end, so the
// loader would hang at start-up on such a path; refused here, it fails like a
// missing file, with the importer's own error text.
class RegularFileIOSystem : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* path) const override;
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
};
