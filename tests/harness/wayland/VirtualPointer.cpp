/*
 * Drives the compositor's cursor with requests that each carry a time 10 ms after the last.
 * Motions and buttons all finish in endEvent, whose frame marks the event complete and whose
 * roundtrip waits for the compositor. Nothing pairs a press with its release: that is up to the
 * caller.
 */
#include "VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

VirtualPointer::VirtualPointer(const std::string& socketPath)
    : mConnection(socketPath, zwlr_virtual_pointer_manager_v1_interface),
      mManager(static_cast<zwlr_virtual_pointer_manager_v1*>(mConnection.manager())),
      mPointer(
          zwlr_virtual_pointer_manager_v1_create_virtual_pointer(mManager, mConnection.seat())) {
    mConnection.roundtrip();
}

VirtualPointer::~VirtualPointer() {
    // Destroyed while mConnection is still open, so the roundtrip can deliver both requests.
    zwlr_virtual_pointer_v1_destroy(mPointer);
    zwlr_virtual_pointer_manager_v1_destroy(mManager);
    mConnection.roundtrip();
}

void VirtualPointer::endEvent() {
    zwlr_virtual_pointer_v1_frame(mPointer);
    mConnection.roundtrip();
}

void VirtualPointer::moveTo(int x, int y, int width, int height) {
    // The position is sent as a fraction of the extent: x 512 of width 1024 is halfway across. The
    // casts to unsigned need coordinates of 0 or more.
    zwlr_virtual_pointer_v1_motion_absolute(
        mPointer, mTime += 10, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    endEvent();
}

void VirtualPointer::button(std::uint32_t evdevButton, bool pressed) {
    zwlr_virtual_pointer_v1_button(mPointer, mTime += 10, evdevButton,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    endEvent();
}

void VirtualPointer::press(std::uint32_t evdevButton) {
    button(evdevButton, true);
}

void VirtualPointer::release(std::uint32_t evdevButton) {
    button(evdevButton, false);
}
