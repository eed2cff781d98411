#pragma once

// The X display that a test program draws on: the one DISPLAY names; when
// DISPLAY is unset or empty, the server shared among the GL test programs
// (VIEWER_SHARED_DISPLAY, set by CTest's gl_display fixture); without it, an
// Xvfb of the program's own, started on first use and stopped when the
// program ends. Programs the test starts inherit DISPLAY.
//
// Without it, SDL would fall back to its invisible offscreen driver and
// glutInit would end the process with "failed to open display".
class TestDisplay {
public:
    // Sets DISPLAY for this process if it has none. Throws std::runtime_error
    // when no X server can be started.
    static void ensure();
};
