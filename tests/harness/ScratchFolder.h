#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary directory (or under `parent`),
// removed with everything in it when the object goes, unless keep() was
// called (a failing test keeps its files to look at).
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "viewer-test");
    ScratchFolder(const std::string& prefix, const std::filesystem::path& parent);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::string file(const std::string& relativePath) const;
    // Copies `source` to `relativePath` inside the folder, creating its parents.
    void copyIn(const std::string& source, const std::string& relativePath) const;
    void keep() { mKeep = true; }

private:
    std::filesystem::path mPath;
    bool mKeep = false;
};
