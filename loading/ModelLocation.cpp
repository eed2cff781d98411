#include "loading/ModelLocation.h"

#include <SDL.h>
#include <sys/stat.h>

namespace {

constexpr const char* kModelPath = "./fichiers3DS/greek_sculpture.3ds";
// Where an installed viewer's model is, from the folder of the program: the
// data folder of the same prefix, /usr, /usr/local or ~/.local alike.
constexpr const char* kInstalledModelPath = "../share/viewer/fichiers3DS/greek_sculpture.3ds";

// Anything at all, even a dangling link: the working folder's own entry wins,
// and the loader says what is wrong with it.
bool exists(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0;
}

} // namespace

std::string ModelLocation::path() {
    if (exists(kModelPath)) {
        return kModelPath;
    }
    char* programFolder = SDL_GetBasePath();
    if (programFolder == nullptr) {
        return kModelPath;
    }
    const std::string installed = std::string(programFolder) + kInstalledModelPath;
    SDL_free(programFolder);
    return exists(installed) ? installed : kModelPath;
}
