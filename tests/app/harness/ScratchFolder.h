#pragma once

#include <string>

// A fresh folder under the system's temporary directory, removed on destruction
// unless keep() was called (a failing test keeps its files to look at).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& relativePath) const;
    // Copies `source` to `relativePath` inside the folder, creating its parents.
    void copyIn(const std::string& source, const std::string& relativePath) const;
    void keep() { mKeep = true; }

private:
    std::string mPath;
    bool mKeep = false;
};
