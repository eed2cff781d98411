#pragma once

#include "Image.h"
#include "SwayDesktop.h"
#include "VirtualKeyboard.h"
#include "VirtualPointer.h"

#include <string>

// The user at a sway desktop of the session's own, as XClient is on an X
// server: finds the window in sway's tree, types on a virtual keyboard, moves
// and clicks a virtual pointer, reads the window back with grim, and closes it
// as sway's kill does. Keys are X keysyms (xkbcommon's are the same) and
// buttons X's numbers, as the session's callers give them on X11.
class SwayUser {
public:
    using KeySym = unsigned long;

    // Starts sway with an output of this scale (SwayDesktop), then the
    // keyboard and the pointer. Throws std::runtime_error when any of them
    // does not come up.
    explicit SwayUser(int scale);

    SwayDesktop& desktop() { return mDesktop; }
    // Whether sway shows a window of this title; once it does, window() is where.
    bool findWindow(const std::string& title);
    // Where the window is on the output, as sway showed it first.
    const SwayDesktop::Rectangle& window() const { return mWindow; }

    // Press and release; with `shift`, Shift is held around the key.
    void tapKey(KeySym key, bool shift);
    // The pointer to (x, y) of the window (logical pixels), in one motion.
    void movePointer(int x, int y);
    // X's buttons 1 to 3 (XClient::kLeftButton...).
    void pressButton(unsigned int button);
    void releaseButton(unsigned int button);
    // The window as sway shows it, at the pixels to a logical one that
    // setPixelsPerLogical chose (1 unless told); empty when grim gave no
    // picture.
    Image capture() { return mDesktop.capture(mWindow, mPixelsPerLogical); }
    // For a window whose own pixels are not the output's logical ones.
    void setPixelsPerLogical(int pixels) { mPixelsPerLogical = pixels; }
    // Has sway ask the window to close, as its close binding does; false if
    // swaymsg failed.
    bool closeWindow();
    // Keeps sway's logs and configuration, as a failing test does.
    void keepFiles() { mDesktop.keepFiles(); }

private:
    SwayDesktop mDesktop;
    // Before the viewer starts: SDL takes the seat's keyboard and pointer when
    // it starts, and a device that comes later may lose its first events to
    // the race between the seat's news of it and the event.
    VirtualKeyboard mKeyboard{mDesktop.socketPath()};
    VirtualPointer mPointer{mDesktop.socketPath()};
    std::string mTitle;
    SwayDesktop::Rectangle mWindow{};
    int mPixelsPerLogical = 1;
};
