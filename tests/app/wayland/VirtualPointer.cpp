/*
 * Moves and clicks a pointer on a Wayland compositor, as a client of the wlroots virtual pointer
 * protocol. The constructor binds the seat and the pointer manager from the registry and creates
 * the pointer from them. Every motion or button change then goes through endEvent(), so the
 * compositor has processed it by the time the call returns. Motions and buttons share one clock,
 * mTime, which advances 10 ms per event.
 */
#include "VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

// Keeps the first seat announced. Binding at version 1 decides how the destructor may release
// these objects.
void VirtualPointer::announced(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t /*version*/) {
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->mSeat == nullptr) {
        self->mSeat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        self->mManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void VirtualPointer::withdrawn(void*, wl_registry*, std::uint32_t) {}

// An absolute path names the socket itself, whatever XDG_RUNTIME_DIR says.
VirtualPointer::VirtualPointer(const std::string& socketPath)
    : mDisplay(wl_display_connect(socketPath.c_str())) {
    if (mDisplay == nullptr) {
        throw std::runtime_error("no Wayland compositor at " + socketPath);
    }
    static const wl_registry_listener listener = {&VirtualPointer::announced,
                                                  &VirtualPointer::withdrawn};
    mRegistry = wl_display_get_registry(mDisplay);
    wl_registry_add_listener(mRegistry, &listener, this);
    // announced() runs inside this call, so the two members can be judged only after it.
    wl_display_roundtrip(mDisplay);
    if (mSeat == nullptr || mManager == nullptr) {
        // The destructor will not run after a throw here, so the connection is closed by hand.
        wl_registry_destroy(mRegistry);
        wl_display_disconnect(mDisplay);
        throw std::runtime_error("the compositor offers no seat or no virtual pointer");
    }
    mPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(mManager, mSeat);
    wl_display_roundtrip(mDisplay);
}

VirtualPointer::~VirtualPointer() {
    zwlr_virtual_pointer_v1_destroy(mPointer);
    // Unlike the seat, the manager has a destroy request at version 1; the round trip below
    // delivers both requests.
    zwlr_virtual_pointer_manager_v1_destroy(mManager);
    wl_display_roundtrip(mDisplay);
    // The seat has no destructor request at version 1: its client-side object is freed.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mSeat));
    wl_registry_destroy(mRegistry);
    wl_display_disconnect(mDisplay);
}

// A frame marks the events before it as one complete group; the round trip then waits for the
// compositor to take it.
void VirtualPointer::endEvent() {
    zwlr_virtual_pointer_v1_frame(mPointer);
    wl_display_roundtrip(mDisplay);
}

// The position is relative to the given extent: x = 50 with width = 200 is a quarter of the way
// across. Coordinates must not be negative, as the casts would turn -1 into 4294967295.
void VirtualPointer::moveTo(int x, int y, int width, int height) {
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

// The button stays down until release() is called with the same code, so moveTo() calls in between
// make a drag.
void VirtualPointer::press(std::uint32_t evdevButton) {
    button(evdevButton, true);
}

void VirtualPointer::release(std::uint32_t evdevButton) {
    button(evdevButton, false);
}
