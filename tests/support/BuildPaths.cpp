/*
 * Returns the build's constants from BuildPathsOfThisBuild.h through plain functions, so that
 * callers depend on the declarations in BuildPaths.h and not on the header that holds the values.
 */
#include "BuildPaths.h"

#include "BuildPathsOfThisBuild.h"

namespace BuildPaths {

const char* sourceDir() {
    return kSourceDir;
}
const char* buildDir() {
    return kBuildDir;
}
const char* viewer() {
    return kViewer;
}
const char* typist() {
    return kTypist;
}
const char* makeGreekSculpture() {
    return kMakeGreekSculpture;
}
const char* makeIcons() {
    return kMakeIcons;
}
const char* bareViewer() {
    return kBareViewer;
}
const char* cmake() {
    return kCmake;
}
const char* cpack() {
    return kCpack;
}
const char* ctest() {
    return kCtest;
}
const char* viewerSources() {
    return kViewerSources;
}

} // namespace BuildPaths
