/*
 * Scans the arguments for two exact words and prints the matching text on standard output, telling
 * the caller whether the run is already answered. Arguments are only read, so the caller can still
 * pass them on unchanged.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char kUsage[] =
    "Usage: viewer [--help | --version | GLUT X options]\n"
    "Shows a wire-frame solar system or teapot, black on white, in a 700 x 700 window.\n"
    "\n"
    "Keys:\n"
    "  x, y, z       move the eye 100 units towards -x, -y, -z (Shift: +x, +y, +z)\n"
    "  Up, Down      move the eye 100 units up, down\n"
    "  Left, Right   move the aim point 5 units down, up\n"
    "  e, r          move the eye away, back\n"
    "  a             narrow the view (Shift: widen it)\n"
    "  p, t          show the solar system, the teapot\n"
    "Mouse:\n"
    "  right drag    moves the aim point\n"
    "  left drag     turns the eye about the scene\n"
    "\n"
    "Options:\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "  GLUT's X options, handed to glutInit: -display DISPLAY, -geometry WxH+X+Y,\n"
    "  -iconic, -direct, -indirect, -gldebug, -sync\n"
    "\n"
    "The model is read from ./fichiers3DS/greek_sculpture.3ds, else from the copy\n"
    "installed beside the program. See viewer(1).\n";

bool hasArgument(int argc, char* argv[], const char* wanted) {
    // Index 0 is skipped as the program's own name, so an argc of 0 or 1 gives false.
    for (int index = 1; index < argc; ++index) {
        // The whole argument must match, wherever it stands: `-display --help` counts,
        // `--help=all` does not.
        if (std::strcmp(argv[index], wanted) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool CommandLine::answeredWithoutStarting(int argc, char* argv[]) {
    // Asked first, so `--version --help` prints the usage and not the version.
    if (hasArgument(argc, argv, "--help")) {
        std::fputs(kUsage, stdout); // NOLINT(cert-err33-c): nowhere left to report a failure
        return true;
    }
    if (hasArgument(argc, argv, "--version")) {
        std::printf("viewer %s\n", VIEWER_VERSION);
        return true;
    }
    return false;
}
