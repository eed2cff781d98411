#pragma once

#include "ScratchFolder.h"
#include "XServerProcess.h"

#include <string>

// Xorg with its dummy video driver: a real X server whose RandR outputs SDL
// lists as displays, with no screen or GPU behind it (GL is Mesa's llvmpipe,
// input comes through XTEST). Two monitors side by side, left one primary at
// 0,0 and the right one beside it at the left one's width, each on an output
// of its own (DUMMY0, DUMMY1). Xvfb cannot stand in: its screens all start at
// 0,0, and SDL sees one display per RandR output with a CRTC. Its
// configuration, log and authority file are in the scratch folder. Stopped
// on destruction.
class DummyXorgServer {
public:
    struct Monitor {
        int width, height;
    };

    // Throws std::runtime_error when Xorg cannot be started.
    DummyXorgServer(const ScratchFolder& scratch, Monitor left, Monitor right);

    // ":N" and the authority file, for its clients.
    const XDisplayAccess& display() const { return mServer.display(); }
    // ":N", ready for DISPLAY.
    const std::string& displayName() const { return mServer.displayName(); }
    // Switches an output off (as `xrandr --output DUMMY1 --off`); true once xrandr did.
    bool switchOff(const std::string& output);

private:
    static std::string configured(const ScratchFolder& scratch, Monitor left, Monitor right);

    const ScratchFolder& mScratch;
    XServerProcess mServer;
};
