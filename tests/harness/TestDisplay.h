#pragma once

// The X display that a test program draws on: the one DISPLAY names; when
// DISPLAY is unset or empty, the server shared among the GL test programs
// (VIEWER_SHARED_DISPLAY, set by CTest's gl_display fixture); without it, an
// Xvfb of the program's own, started on first use and stopped when the
// program ends. On the shared server and on its own, XAUTHORITY names the
// file with the server's cookie, which the server asks of every client.
// Programs the test starts inherit DISPLAY and XAUTHORITY.
//
// Without it, SDL would fall back to its invisible offscreen driver and
// glutInit would end the process with "failed to open display".
class TestDisplay {
public:
    // Sets DISPLAY (and XAUTHORITY with it) for this process if it has none.
    // Throws std::runtime_error when no X server can be started. Called before
    // the program starts any thread: it changes the environment.
    static void ensure();
};
