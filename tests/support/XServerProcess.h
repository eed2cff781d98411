#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

// An X server of a test's own (Xvfb, Xorg), started with -displayfd: it picks
// a free display number itself and writes it to a pipe once it accepts
// connections, so no number is guessed and no connection is tried too soon.
// Stopped on destruction.
class XServerProcess {
public:
    // Runs `program` with -displayfd and then `arguments`; returns once the
    // server takes connections. Throws std::runtime_error when it cannot be
    // started or does not report its display in time; its own messages go to
    // `logPath`.
    XServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& logPath);
    ~XServerProcess();
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;

    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mDisplayName; }
    // Leaves the server running when this object goes; returns its process id.
    pid_t release() { return mProcess->release(); }

private:
    std::unique_ptr<ChildProcess> mProcess;
    std::string mDisplayName;
};
