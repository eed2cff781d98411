#include "BuildPaths.h"

// Each VIEWER_… path is a compile definition of this unit alone
// (viewer_define_build_paths in cmake/ViewerTests.cmake).
namespace BuildPaths {

const char* sourceDir() {
    return VIEWER_SOURCE_DIR;
}
const char* buildDir() {
    return VIEWER_BUILD_DIR;
}
const char* viewer() {
    return VIEWER_PROGRAM;
}
const char* typist() {
    return VIEWER_TYPIST;
}
const char* backgroundJob() {
    return VIEWER_BACKGROUND_JOB;
}
const char* makeGreekSculpture() {
    return VIEWER_MAKE_GREEK_SCULPTURE;
}
const char* makeIcons() {
    return VIEWER_MAKE_ICONS;
}
const char* bareViewer() {
    return VIEWER_BARE_VIEWER;
}
const char* cmake() {
    return VIEWER_CMAKE;
}
const char* cpack() {
    return VIEWER_CPACK;
}
const char* ctest() {
    return VIEWER_CTEST;
}
const char* viewerSources() {
    return VIEWER_SOURCES_LIST;
}

} // namespace BuildPaths
