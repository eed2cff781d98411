/*
 * Connects to a Wayland compositor and binds a seat and one requested global from its registry.
 * The constructor's single round trip runs announced, which fills mSeat and mManager before they
 * are checked; if either is missing, whatever was bound is released and an exception is thrown.
 */
#include "SeatConnection.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

void SeatConnection::announced(void* data, wl_registry* registry, unsigned int name,
                               const char* interface, unsigned int /*version*/) {
    auto* self = static_cast<SeatConnection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->mSeat == nullptr) {
        self->mSeat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, self->mManagerInterface.name) == 0) {
        self->mManager = wl_registry_bind(registry, name, &self->mManagerInterface, 1);
    }
}

// The listener table needs an entry for this event, even though a withdrawn global changes nothing
// here.
void SeatConnection::withdrawn(void*, wl_registry*, unsigned int) {}

SeatConnection::SeatConnection(const std::string& socketPath, const wl_interface& manager)
    : mManagerInterface(manager), mDisplay(wl_display_connect(socketPath.c_str())) {
    if (mDisplay == nullptr) {
        throw std::runtime_error("no Wayland compositor at " + socketPath);
    }
    // Static, because libwayland keeps a pointer to the table, not a copy.
    static const wl_registry_listener listener = {&SeatConnection::announced,
                                                  &SeatConnection::withdrawn};
    mRegistry = wl_display_get_registry(mDisplay);
    wl_registry_add_listener(mRegistry, &listener, this);
    // The compositor announces its existing globals before it answers this round trip, so
    // announced has seen them all on return.
    wl_display_roundtrip(mDisplay);
    if (mSeat == nullptr || mManager == nullptr) {
        const std::string missing = mSeat == nullptr ? "seat" : manager.name;
        // The destructor does not run when the constructor throws, so the proxies are freed here,
        // before their connection closes.
        if (mSeat != nullptr) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mSeat));
        }
        if (mManager != nullptr) {
            wl_proxy_destroy(static_cast<wl_proxy*>(mManager));
        }
        wl_registry_destroy(mRegistry);
        wl_display_disconnect(mDisplay);
        throw std::runtime_error("the compositor offers no " + missing);
    }
}

SeatConnection::~SeatConnection() {
    // The seat has no destructor request at version 1: its client-side object is freed.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mSeat));
    wl_registry_destroy(mRegistry);
    wl_display_disconnect(mDisplay);
}

void SeatConnection::roundtrip() {
    wl_display_roundtrip(mDisplay);
}
