#include "TestDisplay.h"

#include "FileBytes.h"
#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <cstdlib>
#include <memory>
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
// VIEWER_SHARED_DISPLAY names the file that holds its display (":N PID").
std::string sharedDisplay() {
    const char* file = std::getenv("VIEWER_SHARED_DISPLAY");
    if (file == nullptr || *file == '\0') {
        return "";
    }
    const std::string record = readFileBytes(file);
    return record.substr(0, record.find(' '));
}

} // namespace

void TestDisplay::ensure() {
    if (hasDisplay()) {
        return;
    }
    const std::string shared = sharedDisplay();
    if (!shared.empty()) {
        setenv("DISPLAY", shared.c_str(), 1);
        return;
    }
    gPrivateServer = std::make_unique<PrivateServer>();
    const std::string log = gPrivateServer->folder.file("xvfb.log");
    try {
        gPrivateServer->server = std::make_unique<XvfbServer>(log);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("no DISPLAY, and ") + error.what() + ":\n" +
                                 readFileBytes(log));
    }
    setenv("DISPLAY", gPrivateServer->server->displayName().c_str(), 1);
}
