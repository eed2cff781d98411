/*
 * Types keys into a compositor's focused window through virtual keyboard requests. The constructor
 * uploads a US keymap before any key can go out, since the compositor reads key codes through it.
 * evdevKeyOf searches that same keymap, so a code it returns can be handed straight to tap. key
 * and modifiers only queue requests; the roundtrip that ends tap waits until the compositor has
 * handled them.
 */
#include "VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint32_t kReleased = 0; // wl_keyboard's key states
constexpr std::uint32_t kPressed = 1;
// xkbcommon numbers a key as X does: its evdev code plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

// Looks in layout 0 alone, the one the keymap is built with, but at every shift level: 'a' and 'A'
// are two levels of one key, so either keysym finds it. A key without symbols has no levels and
// gives false.
bool keyTypes(xkb_keymap* keymap, xkb_keycode_t key, xkb_keysym_t keysym) {
    const xkb_layout_index_t layout = 0;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &symbols);
        if (std::find(symbols, symbols + count, keysym) != symbols + count) {
            return true;
        }
    }
    return false;
}

} // namespace

VirtualKeyboard::VirtualKeyboard(const std::string& socketPath)
    : mConnection(socketPath, zwp_virtual_keyboard_manager_v1_interface),
      mManager(static_cast<zwp_virtual_keyboard_manager_v1*>(mConnection.manager())),
      mKeyboard(
          zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(mManager, mConnection.seat())) {
    sendKeymap();
    mConnection.roundtrip();
}

VirtualKeyboard::~VirtualKeyboard() {
    // The roundtrip delivers the destroy request while the connection is still open: mConnection,
    // a member, closes only after this body.
    zwp_virtual_keyboard_v1_destroy(mKeyboard);
    mConnection.roundtrip();
    // The manager has no destructor request at version 1: its client-side object is freed.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mManager));
    xkb_keymap_unref(mKeymap);
    xkb_context_unref(mXkb);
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
    // The modifiers request takes a bit mask, not an index: index 0 becomes mask 1.
    mShiftMask = 1u << xkb_keymap_mod_get_index(mKeymap, XKB_MOD_NAME_SHIFT);
    // xkbcommon allocates this string with malloc, so it must go back through free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(mKeymap, XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    const std::size_t size = std::strlen(text.get()) + 1; // with its NUL, as compositors expect
    const int file = memfd_create("viewer-test-keymap", MFD_CLOEXEC);
    if (file < 0 || write(file, text.get(), size) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("cannot write the keymap for the compositor");
    }
    zwp_virtual_keyboard_v1_keymap(mKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                   static_cast<std::uint32_t>(size));
    // Our descriptor stays open until the compositor has handled the keymap request.
    mConnection.roundtrip();
    close(file);
}

void VirtualKeyboard::key(std::uint32_t evdevKey, bool pressed) {
    // Each key event is 10 ms after the last: a shifted tap on a new keyboard stamps 10, 20, 30
    // and 40.
    zwp_virtual_keyboard_v1_key(mKeyboard, mTime += 10, evdevKey, pressed ? kPressed : kReleased);
}

void VirtualKeyboard::modifiers(std::uint32_t depressed) {
    zwp_virtual_keyboard_v1_modifiers(mKeyboard, depressed, 0, 0, 0);
}

void VirtualKeyboard::tap(std::uint32_t evdevKey, bool shift) {
    if (shift) {
        // The Shift key and the modifier state are separate requests; the mask must be set before
        // the key goes down for it to be read at its shifted level.
        key(KEY_LEFTSHIFT, true);
        modifiers(mShiftMask);
    }
    key(evdevKey, true);
    key(evdevKey, false);
    if (shift) {
        key(KEY_LEFTSHIFT, false);
        modifiers(0);
    }
    mConnection.roundtrip();
}

// The lowest matching key code wins, and the shift level is not reported: 'A' gives xkbcommon's
// 38, so evdev 30, just as 'a' does, and the caller must ask tap for Shift.
std::uint32_t VirtualKeyboard::evdevKeyOf(std::uint32_t keysym) const {
    for (xkb_keycode_t key = xkb_keymap_min_keycode(mKeymap);
         key <= xkb_keymap_max_keycode(mKeymap); ++key) {
        if (keyTypes(mKeymap, key, keysym)) {
            return key - kEvdevOffset;
        }
    }
    throw std::invalid_argument("no key of the keymap types keysym " + std::to_string(keysym));
}
