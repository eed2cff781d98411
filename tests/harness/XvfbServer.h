#pragma once

#include "XServerProcess.h"

#include <string>

// A private X server for one test: Xvfb, one 1280 x 1024 screen of 24 bits,
// that admits only the clients given its cookie. Stopped on destruction, and
// its authority file removed.
class XvfbServer {
public:
    // Throws std::runtime_error when Xvfb cannot be started; its own messages
    // go to logPath, its cookie to authorityPath.
    XvfbServer(const std::string& logPath, const std::string& authorityPath);

    // ":N" and the authority file, for its clients.
    const XDisplayAccess& display() const { return mServer.display(); }
    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mServer.displayName(); }
    pid_t pid() const { return mServer.pid(); }
    // Leaves the server running, and its authority file in place, when this
    // object goes; returns its process id.
    pid_t release() { return mServer.release(); }

private:
    XServerProcess mServer;
};
