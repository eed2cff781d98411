#pragma once

#include "SeatConnection.h"

#include <cstdint>
#include <string>

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// A pointer of the test's own on a Wayland compositor's seat, through
// wlroots' virtual pointer protocol: the compositor moves its cursor and
// sends the motions and buttons to the window under it, as it would a
// mouse's. Each event is followed by a frame, then a roundtrip, so that it
// has reached the compositor, and gone on to the window, before the call
// returns.
class VirtualPointer {
public:
    // Connects to the compositor's socket `socketPath`; throws
    // std::runtime_error when there is no compositor or it lacks the protocol.
    explicit VirtualPointer(const std::string& socketPath);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Moves the cursor to (x, y) of an output layout `width` x `height`
    // (logical pixels: the layout's own size makes them so).
    void moveTo(int x, int y, int width, int height);
    // Presses or releases the button of this evdev code (BTN_LEFT, BTN_RIGHT).
    void press(std::uint32_t evdevButton);
    void release(std::uint32_t evdevButton);

private:
    void button(std::uint32_t evdevButton, bool pressed);
    void endEvent();

    SeatConnection mConnection;
    zwlr_virtual_pointer_manager_v1* mManager;
    zwlr_virtual_pointer_v1* mPointer;
    std::uint32_t mTime = 0; // milliseconds, made up: only their order matters
};
