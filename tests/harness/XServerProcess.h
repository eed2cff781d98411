#pragma once

#include "ChildProcess.h"
#include "XAuthority.h"

#include <memory>
#include <string>
#include <vector>

// An X server of a test's own (Xvfb, Xorg), started with -displayfd: it picks
// a free display number itself and writes it to a pipe once it accepts
// connections, so no number is guessed and no connection is tried too soon.
// It admits only the clients that present its cookie, a fresh one in an
// authority file of its own (XAuthority.h). Stopped on destruction, and its
// authority file removed.
class XServerProcess {
public:
    // Writes a cookie into `authorityPath`, then runs `program` with -displayfd
    // and -auth, then `arguments`; returns once the server takes connections.
    // Throws std::runtime_error when it cannot be started or does not report
    // its display in time; its own messages go to `logPath`.
    XServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& logPath, const std::string& authorityPath);
    ~XServerProcess();
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;

    // ":N" and the authority file, for its clients.
    const XDisplayAccess& display() const { return mDisplay; }
    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mDisplay.name; }
    pid_t pid() const { return mProcess->pid(); }
    // Leaves the server running, and its authority file in place, when this
    // object goes; returns its process id.
    pid_t release();

private:
    std::unique_ptr<ChildProcess> mProcess;
    XDisplayAccess mDisplay;
    bool mReleased = false;
};
