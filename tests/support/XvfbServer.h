#pragma once

#include "XServerProcess.h"

#include <string>

// A private X server for one test: Xvfb, one 1280 x 1024 screen of 24 bits.
// Stopped on destruction.
class XvfbServer {
public:
    // Throws std::runtime_error when Xvfb cannot be started; its own messages go to logPath.
    explicit XvfbServer(const std::string& logPath);

    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mServer.displayName(); }
    // Leaves the server running when this object goes; returns its process id.
    pid_t release() { return mServer.release(); }

private:
    XServerProcess mServer;
};
