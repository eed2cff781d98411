#include "TestDisplay.h"

#include "FileBytes.h"
#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Lives until the program ends: the static destructors stop the server after
// main has returned and every window is gone.
struct PrivateServer {
    ScratchFolder folder{"viewer-test-display"};
    std::unique_ptr<XvfbServer> server;
};
std::unique_ptr<PrivateServer> gPrivateServer;

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// The server CTest's gl_display fixture shares among the GL test programs:
// VIEWER_SHARED_DISPLAY names the file that holds its display, ":N PID" on
// the first line and its authority file on the second (shared_display.cpp).
XDisplayAccess sharedDisplay() {
    const char* file = std::getenv("VIEWER_SHARED_DISPLAY");
    if (file == nullptr || *file == '\0') {
        return {};
    }
    std::istringstream record(readFileBytes(file));
    std::string first;
    XDisplayAccess display;
    std::getline(record, first);
    std::getline(record, display.authority);
    display.name = first.substr(0, first.find(' '));
    if (display.name.empty() || display.authority.empty()) {
        throw std::runtime_error(std::string("no display and authority file recorded in ") + file);
    }
    return display;
}

void use(const XDisplayAccess& display) {
    setenv("DISPLAY", display.name.c_str(), 1);
    setenv("XAUTHORITY", display.authority.c_str(), 1);
}

} // namespace

void TestDisplay::ensure() {
    if (hasDisplay()) {
        return;
    }
    const XDisplayAccess shared = sharedDisplay();
    if (!shared.name.empty()) {
        use(shared);
        return;
    }
    gPrivateServer = std::make_unique<PrivateServer>();
    const std::string log = gPrivateServer->folder.file("xvfb.log");
    try {
        gPrivateServer->server =
            std::make_unique<XvfbServer>(log, gPrivateServer->folder.file("xauthority"));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("no DISPLAY, and ") + error.what() + ":\n" +
                                 readFileBytes(log));
    }
    use(gPrivateServer->server->display());
}
