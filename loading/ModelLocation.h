#pragma once

#include <string>

// Where the viewer reads its model from: the working folder, as it always
// has, else the copy an installed viewer keeps beside it.
class ModelLocation {
public:
    ModelLocation() = delete;

    // "./fichiers3DS/greek_sculpture.3ds" when anything is there; otherwise
    // the installed copy if there is one; otherwise the working folder's path
    // again, so that the load is tried, and reported, there.
    static std::string path();
};
