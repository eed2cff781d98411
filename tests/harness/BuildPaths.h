#pragma once

// Where this build's files are: the source tree, the build folder, the
// programs the tests run and the tools they call. CMake hands them to
// BuildPaths.cpp alone, as compile definitions, so that no other unit's compile
// command names an absolute path: a compiler cache then serves a second clone
// at another path with every other unit. A program this build does not make
// (the bare viewer without the benchmarks) is an empty path.
namespace BuildPaths {

const char* sourceDir();
const char* buildDir();
const char* viewer();
const char* typist();
const char* backgroundJob();
const char* makeGreekSculpture();
const char* makeIcons();
const char* bareViewer();
const char* cmake();
const char* cpack();
const char* ctest();
// A file that lists the program's own source files, one a line, relative to
// the source tree.
const char* viewerSources();

} // namespace BuildPaths
