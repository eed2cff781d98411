#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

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
    "  Any other argument that starts with '-' is refused, with status 2.\n"
    "\n"
    "The model is read from ./fichiers3DS/greek_sculpture.3ds, else from the copy\n"
    "installed beside the program. See viewer(1).\n";

constexpr const char kVersionLine[] = "viewer " VIEWER_VERSION "\n";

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

// GLUT's X options, as glutInit knows them: the value that follows
// -display or -geometry is GLUT's to judge, whatever it starts with.
struct GlutOption {
    const char* name;
    bool takesValue;
};

constexpr GlutOption kGlutOptions[] = {
    {"-display", true},   {"-geometry", true}, {"-iconic", false}, {"-direct", false},
    {"-indirect", false}, {"-gldebug", false}, {"-sync", false},
};

const GlutOption* glutOptionNamed(const char* argument) {
    for (const GlutOption& option : kGlutOptions) {
        if (std::strcmp(argument, option.name) == 0) {
            return &option;
        }
    }
    return nullptr;
}

bool isQuestion(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
}

// The first argument that starts with '-' and is neither a question nor a
// GLUT option, the values of GLUT's options passed over; nullptr if none.
// glutInit would ignore it, and a mistyped --help would open the window.
const char* firstUnknownOption(int argc, char* argv[]) {
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (argument[0] != '-' || isQuestion(argument)) {
            continue;
        }
        const GlutOption* option = glutOptionNamed(argument);
        if (option == nullptr) {
            return argument;
        }
        if (option->takesValue) {
            ++index;
        }
    }
    return nullptr;
}

int refuseUnknownOption(const char* option) {
    std::fprintf(stderr, "viewer: unknown option '%s'\nTry 'viewer --help'.\n", option);
    return 2;
}

// The errno of the first failure to write `text` on standard output and
// flush it; 0 when all of it went out. Standard output is line-buffered, so
// most of the text has been written before the flush: the stream's error
// flag catches a line lost on the way.
int writeErrorOf(const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Answers with `text`: 0 once it is written, else 1 and the reason on
// standard error, as GNU programs do. A standard output closed at start has
// been put on /dev/null, where the text would seem to go well.
int answerWith(const char* text, bool outputClosedAtStart) {
    const int error = outputClosedAtStart ? EBADF : writeErrorOf(text);
    if (error == 0) {
        return 0;
    }
    std::fprintf(stderr, "viewer: write error: %s\n",
                 std::generic_category().message(error).c_str());
    return 1;
}

} // namespace

std::optional<int> CommandLine::statusWithoutStarting(int argc, char* argv[],
                                                      bool outputClosedAtStart) {
    if (hasArgument(argc, argv, "--help")) {
        return answerWith(kUsage, outputClosedAtStart);
    }
    if (hasArgument(argc, argv, "--version")) {
        return answerWith(kVersionLine, outputClosedAtStart);
    }
    if (const char* unknown = firstUnknownOption(argc, argv); unknown != nullptr) {
        return refuseUnknownOption(unknown);
    }
    return std::nullopt;
}
