#include "loading/WrapperAssimp.h"

#include "loading/RegularFileIOSystem.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <cstdio>
#include <malloc.h>

namespace {
// Faces triangulated and meshes split by primitive type. A face whose corners
// coincide is not removed: FindDegenerates turns it into a line or a point
// (it drops such faces only when AI_CONFIG_PP_FD_REMOVE is set, which the
// viewer leaves unset), so its distinct corners are still drawn. Vertices are
// deliberately not joined.
constexpr unsigned int kPostProcessSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;
} // namespace

WrapperAssimp* WrapperAssimp::sInstance = nullptr;
Assimp::Importer WrapperAssimp::importer;

WrapperAssimp* WrapperAssimp::getInstance() {
    if (sInstance == nullptr) {
        sInstance = new WrapperAssimp();
        sInstance->mFiles = new RegularFileIOSystem();
        importer.SetIOHandler(sInstance->mFiles);
        // FindDegenerates works out every triangle's area (with pow(), three
        // times a triangle) when this check is on, Assimp's default, but acts
        // on it only to remove faces, with AI_CONFIG_PP_FD_REMOVE, which the
        // viewer leaves unset. Off, the scene is the same, and a load of a
        // million triangles is some 400 ms faster.
        importer.SetPropertyBool(AI_CONFIG_PP_FD_CHECKAREA, false);
    }
    return sInstance;
}

void WrapperAssimp::rechargeScene(const std::string& path) {
    mFiles->clearFailure();
    // ReadFile first frees the previous scene, so mScene must follow it at once.
    mScene = importer.ReadFile(path.c_str(), kPostProcessSteps);
    // The importer's scratch (the whole file read into one buffer, its own
    // structures) is freed by now, but glibc keeps the freed pages: at a million
    // triangles 88 MiB would stay resident for the program's life. Handing them
    // back costs about 10 ms a load there, 0.2 ms with the committed model.
    // Whether any page went back changes nothing that follows.
    static_cast<void>(malloc_trim(0));
    if (mScene != nullptr) {
        std::printf("Scene uploaded successfully\n");
    } else if (!mFiles->getFailure().empty()) {
        // The file could not be opened or read: the system's reason, where
        // Assimp's own text would blame the file.
        std::printf("erreur : %s\n", mFiles->getFailure().c_str());
    } else {
        std::printf("erreur : %s\n", importer.GetErrorString());
    }
    std::fflush(stdout);
}
