#pragma once

#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "XAuthority.h"

#include <memory>
#include <string>

// Debian's openbox, a reparenting window manager, on a test's own X server:
// the desktop a user runs the viewer on. Openbox frames each window it
// manages, gives the focus, moves, resizes and closes on the user's behalf,
// and answers the requests a pager or a task bar sends it (EWMH).
//
// Its configuration, written into the scratch folder with its log, keeps
// openbox's built-in defaults but one: a new window gets no focus of its own,
// so a test knows that the focus its window has came from its activation.
// Those defaults bind a click to focusing and raising, Alt+Tab and Alt+F4 to
// cycling and closing, and none of the viewer's keys nor the wheel on a
// window. The user's own openbox configuration and menu are not read.
class Openbox {
public:
    // Returns once openbox has taken the screen of `display`. Throws
    // std::runtime_error when it cannot be started or does not take the
    // screen in time.
    Openbox(const XDisplayAccess& display, const ScratchFolder& scratch);
    ~Openbox();
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

private:
    std::unique_ptr<ChildProcess> mProcess;
};
