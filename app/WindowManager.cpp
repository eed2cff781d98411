#include "app/WindowManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// Everything after this point needs a visible window with a current GL context,
// so a failure here ends the program before any scene model is built. The
// reason is read by the caller before any other SDL call can overwrite it.
[[noreturn]] void exitWithError(const char* step, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", step, reason.c_str());
    SDL_Quit();
    // Only the main thread ever ends the program: SDL's timer thread, the one
    // other thread, only pushes events, and it is not started yet.
    std::exit(EXIT_FAILURE); // NOLINT(concurrency-mt-unsafe)
}

// SDL's X11 video opens two connections to the display, a descriptor each.
// When it cannot, for want of descriptors (under `ulimit -n 4` the second
// socket fails), that is the reason to give: the server may well be there.
// The error of SDL's own attempt is gone by now, so the probe asks again for
// two.
int descriptorShortage() {
    int opened[2] = {-1, -1};
    int error = 0;
    for (int& descriptor : opened) {
        descriptor = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (descriptor == -1) {
            error = errno;
            break;
        }
    }
    for (const int descriptor : opened) {
        if (descriptor != -1) {
            close(descriptor);
        }
    }
    return error == EMFILE || error == ENFILE ? error : 0;
}

bool isSet(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
}

// SDL 3, under sdl2-compat, tries Wayland before X11, and libwayland, asked
// for a compositor with nothing to find one by (no WAYLAND_DISPLAY, no
// WAYLAND_SOCKET, no XDG_RUNTIME_DIR), prints "error: XDG_RUNTIME_DIR is
// invalid or not set in the environment." before it fails, on a console
// that is the viewer's. No compositor can be meant then: SDL is asked for
// X11 alone, which SDL 2 tries first anyway. A driver the user names in
// SDL_VIDEODRIVER stands.
void keepToX11WhenNoWaylandIsNamed() {
    if (!isSet("SDL_VIDEODRIVER") && !isSet("WAYLAND_DISPLAY") && !isSet("WAYLAND_SOCKET") &&
        !isSet("XDG_RUNTIME_DIR")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
}

// Why SDL could not open the display DISPLAY names: only what is known.
std::string whyDisplayNotOpened(const char* display) {
    std::string opening = std::string("SDL could not open DISPLAY '") + display + "'";
    const int shortage = descriptorShortage();
    if (shortage != 0) {
        return opening + ": no file descriptor is left for its connections (" +
               std::generic_category().message(shortage) + ")";
    }
    return opening;
}

// The displays the environment names, and what became of them. SDL 2 then
// falls back to a driver that shows nothing, SDL 3 fails to start its video
// ("No available video device"): either way the reason to give is this one.
std::string whyNoDisplayWasReached() {
    std::string why =
        isSet("DISPLAY") ? whyDisplayNotOpened(SDL_getenv("DISPLAY")) : "DISPLAY is not set";
    if (isSet("WAYLAND_DISPLAY")) {
        why += std::string(", and SDL could not connect to WAYLAND_DISPLAY '") +
               SDL_getenv("WAYLAND_DISPLAY") + "'";
    }
    return why;
}

[[noreturn]] void exitForWantOfDisplay(const std::string& why) {
    exitWithError("no display to show the window on", why);
}

bool isInvisibleDriver(const char* driver) {
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

// A video subsystem that did not start: for want of a display, unless the
// user chose the driver, whose failure SDL's own reason explains.
[[noreturn]] void exitForVideoNotStarted(const std::string& reason) {
    if (isSet("SDL_VIDEODRIVER")) {
        exitWithError("SDL_Init", reason);
    }
    exitForWantOfDisplay(whyNoDisplayWasReached());
}

// With no display SDL 2 falls back to drivers that "succeed" but show
// nothing; the viewer would then spin unseen for ever. One the user asked
// for is named as asked.
void exitUnlessVisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!isInvisibleDriver(driver)) {
        return;
    }
    if (!isSet("SDL_VIDEODRIVER")) {
        exitForWantOfDisplay(whyNoDisplayWasReached());
    }
    exitForWantOfDisplay(std::string("SDL_VIDEODRIVER is '") + SDL_getenv("SDL_VIDEODRIVER") +
                         "', so SDL chose its '" + (driver != nullptr ? driver : "none") +
                         "' video driver, which shows nothing");
}

// A Wayland compositor shows a surface only once it has been given a buffer,
// and the viewer swaps buffers only after a bound key, which cannot reach a
// window that is not shown. One swap of the back buffer, as yet undrawn, as a
// drag swaps without drawing, gives the window its first buffer: no frame is
// counted or drawn. An X server shows a window as soon as it is mapped, so
// there nothing changes.
void showOnWayland(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
        SDL_GL_SwapWindow(window);
    }
}

} // namespace

SDL_Window* WindowManager::init_SDL_Window(int width, int height, const char* title) {
    // Asked before SDL_Init, these two requests are refused, so the context gets
    // SDL's default version and profile, which keeps the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    // SIGINT and SIGTERM are the program's own (events/TerminationRequest.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    keepToX11WhenNoWaylandIsNamed();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        exitForVideoNotStarted(SDL_GetError());
    }
    exitUnlessVisibleDriver();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL asks X11 compositors to stop compositing while the window is open,
    // as a full-screen game would want; KWin then turns off the effects of
    // the whole desktop. A window among others should not.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Centred on the second monitor (SDL's display 1) when there is one, as
    // the program asks by number; SDL centres it on the first when there is
    // no second.
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(1),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(1), width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
}

WindowManager::WindowManager(int width, int height, const char* title)
    : p_Window(init_SDL_Window(width, height, title)), p_Context(nullptr) {
    if (p_Window == nullptr) {
        exitWithError("SDL_CreateWindow", SDL_GetError());
    }
    SDL_GLContext context = SDL_GL_CreateContext(p_Window);
    if (context == nullptr) {
        // Destroying the window may set an error of its own.
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(p_Window);
        exitWithError("SDL_GL_CreateContext", reason);
    }
    p_Context = new SDL_GLContext(context);
    showOnWayland(p_Window);
}

WindowManager::~WindowManager() {
    SDL_GL_DeleteContext(*p_Context);
    SDL_DestroyWindow(p_Window);
    SDL_Quit();
    delete p_Context;
}
