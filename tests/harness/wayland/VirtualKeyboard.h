#pragma once

#include "SeatConnection.h"

#include <cstdint>
#include <string>

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;

// A keyboard of the test's own on a Wayland compositor's seat, through the
// virtual keyboard protocol: the compositor sends its keys to the focused
// window as it would a real keyboard's. One keyboard with one US keymap lives
// as long as the object: a keyboard added and removed for every key loses the
// keys typed in between, and SDL does not survive keymaps that change fast.
class VirtualKeyboard {
public:
    // Connects to the compositor's socket `socketPath`; throws
    // std::runtime_error when there is no compositor or it lacks the protocol.
    explicit VirtualKeyboard(const std::string& socketPath);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Presses and releases the key of this evdev code (linux/input-event-codes.h),
    // with Shift held around it if asked, and returns once the compositor has
    // taken every request.
    void tap(std::uint32_t evdevKey, bool shift = false);
    // The evdev code of the key that types `keysym` (an X keysym, which are
    // xkbcommon's too) in the keymap, at whatever shift level; throws
    // std::invalid_argument when no key types it.
    std::uint32_t evdevKeyOf(std::uint32_t keysym) const;

private:
    void sendKeymap();
    void key(std::uint32_t evdevKey, bool pressed);
    void modifiers(std::uint32_t depressed);

    SeatConnection mConnection;
    zwp_virtual_keyboard_manager_v1* mManager;
    zwp_virtual_keyboard_v1* mKeyboard;
    xkb_context* mXkb = nullptr;
    xkb_keymap* mKeymap = nullptr;
    std::uint32_t mShiftMask = 0;
    std::uint32_t mTime = 0; // milliseconds, made up: only their order matters
};
