#pragma once

#include <assimp/Importer.hpp>
#include <string>

class RegularFileIOSystem;
struct aiScene;

// The process-wide model loader. The one importer is a static object that owns
// the scene of the latest load; the instance, created on first use and never
// freed, keeps a pointer to that scene (null until a load succeeds).
class WrapperAssimp {
public:
    static WrapperAssimp* getInstance();

    const aiScene* getScene() const { return mScene; }
    // Replaces the current scene with the file's, or with none if it fails, and
    // prints the outcome on standard output.
    void rechargeScene(const std::string& path);

    WrapperAssimp(const WrapperAssimp&) = delete;
    WrapperAssimp& operator=(const WrapperAssimp&) = delete;

private:
    WrapperAssimp() = default;

    static WrapperAssimp* sInstance;
    static Assimp::Importer importer;

    const aiScene* mScene = nullptr;
    RegularFileIOSystem* mFiles = nullptr; // the importer's, which owns it
};
