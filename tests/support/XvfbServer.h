#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

// A private X server for one test: Xvfb picks a free display number itself and
// writes it to a pipe once it accepts connections. Stopped on destruction.
class XvfbServer {
public:
    // Throws std::runtime_error when Xvfb cannot be started; its own messages go to logPath.
    explicit XvfbServer(const std::string& logPath);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mDisplayName; }

private:
    std::unique_ptr<ChildProcess> mProcess;
    std::string mDisplayName;
};
