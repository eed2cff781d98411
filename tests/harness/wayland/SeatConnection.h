#pragma once

#include <string>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// A client's connection to a Wayland compositor for a virtual input device:
// the compositor's first seat and the one global that makes the device (its
// manager), both bound at version 1. The device destroys what it makes, and
// the manager, before this goes; this frees the seat and the connection.
class SeatConnection {
public:
    // Connects to the socket `socketPath` (an absolute path names the socket
    // itself, whatever XDG_RUNTIME_DIR says); throws std::runtime_error when
    // there is no compositor, or it offers no seat or no `manager`.
    SeatConnection(const std::string& socketPath, const wl_interface& manager);
    ~SeatConnection();
    SeatConnection(const SeatConnection&) = delete;
    SeatConnection& operator=(const SeatConnection&) = delete;

    wl_display* display() const { return mDisplay; }
    wl_seat* seat() const { return mSeat; }
    void* manager() const { return mManager; }
    // Returns once the compositor has handled every request sent so far.
    void roundtrip();

private:
    static void announced(void* data, wl_registry* registry, unsigned int name,
                          const char* interface, unsigned int version);
    static void withdrawn(void* data, wl_registry* registry, unsigned int name);

    const wl_interface& mManagerInterface;
    wl_display* mDisplay = nullptr;
    wl_registry* mRegistry = nullptr;
    wl_seat* mSeat = nullptr;
    void* mManager = nullptr;
};
