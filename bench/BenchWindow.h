#pragma once

#include <string>

// The viewer's kind of window and GL context for the benchmark: one visible
// 700 x 700 SDL window with SDL's default, double-buffered context, current on
// the calling thread, and GLUT initialised for its wire sphere and teapot. It
// needs an X display (Xvfb when headless); without one it ends the process.
namespace BenchWindow {

constexpr int kWidth = 700;
constexpr int kHeight = 700;

void open();
void close();

std::string glRenderer();
std::string glVersion();

} // namespace BenchWindow
