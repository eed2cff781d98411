/*
 * Types on a Wayland compositor as an ordinary client, through the virtual keyboard protocol. The
 * constructor connects, binds the seat and the keyboard manager from the registry, creates the
 * keyboard and uploads a keymap, which has to come before any key event. From then on tap() builds
 * a keystroke out of key() and modifiers(), which only queue their requests, and ends with the
 * round trip that delivers them.
 */
#include "VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint32_t kReleased = 0; // wl_keyboard's key states
constexpr std::uint32_t kPressed = 1;

} // namespace

// Called while wl_display_roundtrip() dispatches events, once per global, with `data` the object
// given to wl_registry_add_listener(). The first seat is kept: a second one matches neither
// branch.
void VirtualKeyboard::announced(void* data, wl_registry* registry, std::uint32_t name,
                                const char* interface, std::uint32_t /*version*/) {
    auto* self = static_cast<VirtualKeyboard*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->mSeat == nullptr) {
        self->mSeat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->mManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void VirtualKeyboard::withdrawn(void*, wl_registry*, std::uint32_t) {}

// An absolute path names the socket itself, whatever XDG_RUNTIME_DIR says.
VirtualKeyboard::VirtualKeyboard(const std::string& socketPath)
    : mDisplay(wl_display_connect(socketPath.c_str())) {
    if (mDisplay == nullptr) {
        throw std::runtime_error("no Wayland compositor at " + socketPath);
    }
    // libwayland keeps a pointer to the listener, not a copy, so it has to outlive the
    // constructor.
    static const wl_registry_listener listener = {&VirtualKeyboard::announced,
                                                  &VirtualKeyboard::withdrawn};
    mRegistry = wl_display_get_registry(mDisplay);
    wl_registry_add_listener(mRegistry, &listener, this);
    // The globals arrive while this call dispatches events; without it the check below would come
    // too early.
    wl_display_roundtrip(mDisplay);
    if (mSeat == nullptr || mManager == nullptr) {
        // A constructor that throws gets no destructor call, so the connection is closed here.
        wl_registry_destroy(mRegistry);
        wl_display_disconnect(mDisplay);
        throw std::runtime_error("the compositor offers no seat or no virtual keyboard");
    }
    mKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(mManager, mSeat);
    sendKeymap();
    wl_display_roundtrip(mDisplay);
}

VirtualKeyboard::~VirtualKeyboard() {
    zwp_virtual_keyboard_v1_destroy(mKeyboard);
    // Sends the destroy request and waits until the compositor has handled it, before the
    // connection goes.
    wl_display_roundtrip(mDisplay);
    // The other proxies have no destructor request of their own at version 1:
    // their client-side objects are freed.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mManager));
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mSeat));
    wl_registry_destroy(mRegistry);
    xkb_keymap_unref(mKeymap);
    xkb_context_unref(mXkb);
    wl_display_disconnect(mDisplay);
}

// The compositor reads the keymap from a file descriptor: an anonymous
// memory file holding xkbcommon's text of the US layout.
void VirtualKeyboard::sendKeymap() {
    mXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
    mKeymap = xkb_keymap_new_from_names(mXkb, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (mKeymap == nullptr) {
        throw std::runtime_error("xkbcommon has no US keymap");
    }
    // Turns the modifier's index into its bit: index 0 gives 1, index 2 would give 4.
    mShiftMask = 1u << xkb_keymap_mod_get_index(mKeymap, XKB_MOD_NAME_SHIFT);
    // xkbcommon allocates this string for the caller, who has to free() it.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(mKeymap, XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    const std::size_t size = std::strlen(text.get()) + 1; // with its NUL, as compositors expect
    const int file = memfd_create("viewer-test-keymap", MFD_CLOEXEC);
    if (file < 0 || write(file, text.get(), size) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("cannot write the keymap for the compositor");
    }
    zwp_virtual_keyboard_v1_keymap(mKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                   static_cast<std::uint32_t>(size));
    wl_display_roundtrip(mDisplay);
    close(file);
}

// Takes evdev codes, not XKB keycodes, which are 8 higher: KEY_A is 30 here and 38 in the keymap.
// Each event is stamped 10 ms after the one before.
void VirtualKeyboard::key(std::uint32_t evdevKey, bool pressed) {
    zwp_virtual_keyboard_v1_key(mKeyboard, mTime += 10, evdevKey, pressed ? kPressed : kReleased);
}

// Replaces the whole modifier state: latched and locked modifiers and the layout group go back to
// 0.
void VirtualKeyboard::modifiers(std::uint32_t depressed) {
    zwp_virtual_keyboard_v1_modifiers(mKeyboard, depressed, 0, 0, 0);
}

// With `shift`, the mask is set before the key goes down and cleared after it is up, so both of
// its events fall under Shift.
void VirtualKeyboard::tap(std::uint32_t evdevKey, bool shift) {
    if (shift) {
        key(KEY_LEFTSHIFT, true);
        modifiers(mShiftMask);
    }
    key(evdevKey, true);
    key(evdevKey, false);
    if (shift) {
        key(KEY_LEFTSHIFT, false);
        modifiers(0);
    }
    wl_display_roundtrip(mDisplay);
}
